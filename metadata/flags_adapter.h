// The texts of the bits of a flags field (a field of type ftFlags): each bit
// of the stored mask has one text, and a value reads as the texts of its set
// bits, "[Notes, References]".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvela {

class TMetaFieldDef;

class TMetaFlagsAdapter {
 public:
  explicit TMetaFlagsAdapter(TMetaFieldDef* fieldDef) : FFieldDef(fieldDef) {}
  virtual ~TMetaFlagsAdapter() = default;
  TMetaFlagsAdapter(const TMetaFlagsAdapter&) = delete;
  TMetaFlagsAdapter& operator=(const TMetaFlagsAdapter&) = delete;

  // The bit mask that `flagsValue` stands for; bit i selects text i.
  virtual int GetFlags(int flagsValue) const = 0;
  // The texts of the value's set bits, "[a, b]"; empty when none is set.
  std::u16string GetText(int flagsValue) const;

  // False, changing nothing, for a read-only adapter. Each text doubles the
  // range of accepted values.
  bool Add(const std::u16string& flagText);
  bool Clear();

  int Count() const { return static_cast<int>(FTexts.size()); }
  // One more than the largest accepted value.
  int64_t FlagsMax() const { return FFlagsMax; }
  TMetaFieldDef* FieldDef() const { return FFieldDef; }

 protected:
  TMetaFlagsAdapter(TMetaFieldDef* fieldDef, std::vector<std::u16string> texts);

 private:
  int64_t FFlagsMax = 1;
  TMetaFieldDef* FFieldDef;
  bool FReadonly = false;
  std::vector<std::u16string> FTexts;
};

// Texts given by the application; the value is the mask itself.
class TMetaFlagsAdapterUser : public TMetaFlagsAdapter {
 public:
  using TMetaFlagsAdapter::TMetaFlagsAdapter;
  int GetFlags(int flagsValue) const override;
};

// The links of an item: bits 30, 28, 26 and 24 of the value are files,
// notes, references and folders.
class TMetaFlagsAdapterRelations : public TMetaFlagsAdapter {
 public:
  explicit TMetaFlagsAdapterRelations(TMetaFieldDef* fieldDef);
  int GetFlags(int flagsValue) const override;
};

}  // namespace corvela

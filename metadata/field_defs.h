// Field definitions: per item kind, the name, data type and editable and
// viewable flags of each field. The system fields are shipped in the system
// metadata file; the user's own fields (field_kinds.h) live in the user file.
//
// A definitions section holds one element per field:
//
//   system file: <Field Name="title" Flags="EW" FieldType="ftString"/>
//     ("Flags": letters of the flags that are off, left out when none is)
//   user file:   <Field Name="__mine" FieldType="ftInteger"/>
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "metadata/field_kinds.h"
#include "metadata/flags_adapter.h"
#include "metadata/named_list.h"
#include "persistence/xml_document.h"

namespace corvela {

// The title as the user's language shows it, from the "FieldDefsTrans"
// catalogue.
std::u16string TranslateFieldDefText(std::u16string_view text);

// A field of a definition or of a template.
class TMetaField {
 public:
  explicit TMetaField(std::u16string name) : FName(std::move(name)) {}
  virtual ~TMetaField() = default;
  TMetaField(const TMetaField&) = delete;
  TMetaField& operator=(const TMetaField&) = delete;

  // Field type, flags and name.
  void Assign(const TMetaField& source);

  TFieldType FieldType() const { return FFieldType; }
  void SetFieldType(TFieldType value) { FFieldType = value; }
  const std::u16string& Name() const { return FName; }
  TFieldFlags Flags() const { return FFlags; }
  bool Editable() const { return FFlags.Has(ffEditable); }
  bool Viewable() const { return FFlags.Has(ffViewable); }
  virtual void SetEditable(bool) {}
  virtual void SetViewable(bool) {}

  // Whether the object belongs in the user file.
  virtual bool IsUserData() const = 0;
  virtual void LoadSys(TXmlNode node) = 0;
  virtual void LoadUser(TXmlNode node) = 0;
  virtual void SaveSys(TXmlNode node);
  virtual void SaveUser(TXmlNode node);

  bool IsMasterField() const { return FieldIsMasterField(FName); }
  bool IsUserField() const { return FieldIsUserField(FName); }
  bool IsDetailField() const { return FieldIsDetailField(FName); }
  bool IsMPField() const { return IsMultiPartType(FFieldType); }
  bool IsMasterFieldForSearch() const { return !IsMPField() && IsMasterField() && FName != u"content"; }
  bool IsDetailFieldForSearch() const { return !IsMPField() && !IsMasterField() && FName != u"content"; }
  bool IsNull() const { return FName.empty(); }

 protected:
  void SetFlag(int bit, bool on) { FFlags.Set(bit, on); }

  TFieldType FFieldType = TFieldType::ftString;
  std::u16string FName;
  TFieldFlags FFlags;
};

class TMetaFieldDef : public TMetaField {
 public:
  using TMetaField::TMetaField;

  // Of a flags field: "rel_flags" gets the relations adapter, every other
  // name one whose texts the application adds; made on first request and
  // kept. Of any other field the shared empty adapter.
  TMetaFlagsAdapter& FlagsAdapter();

  void SetEditable(bool value) override { SetFlag(ffEditable, value); }
  void SetViewable(bool value) override { SetFlag(ffViewable, value); }

  bool IsUserData() const override { return IsUserField(); }
  // "Flags" (E and W; ffVisible stays on) and "FieldType" (ftString when
  // missing or unknown).
  void LoadSys(TXmlNode node) override;
  // "FieldType" only, when it names a type.
  void LoadUser(TXmlNode node) override;
  void SaveSys(TXmlNode node) override;
  void SaveUser(TXmlNode node) override;

 private:
  std::unique_ptr<TMetaFlagsAdapter> FFlagsAdapter;
};

// The field definitions of one item kind, indexed by exact name.
class TMetaFieldDefs {
 public:
  static constexpr uint32_t kHashSize = 101;

  explicit TMetaFieldDefs(TQXFrameType itemType) : FItemType(itemType), FList(kHashSize) {}
  TMetaFieldDefs(const TMetaFieldDefs&) = delete;
  TMetaFieldDefs& operator=(const TMetaFieldDefs&) = delete;

  // Copies of the source's definitions, in its order.
  void Assign(const TMetaFieldDefs& source);
  // Neither checks for an existing name; the index then finds the newest.
  TMetaFieldDef& Add(const std::u16string& fieldName);
  TMetaFieldDef& Insert(const std::u16string& fieldName, int index);
  void Delete(int index);
  void Clear() { FList.Clear(); }

  int Count() const { return FList.Count(); }
  TQXFrameType ItemType() const { return FItemType; }
  TMetaFieldDef& FieldByIndex(int index) const { return FList.At(index); }
  // The definition, or the shared empty one.
  TMetaFieldDef& Fields(std::u16string_view name) const;
  int IndexOfField(std::u16string_view fieldName) const;

  // Replaces the definitions by the system fields of the section.
  void LoadSys(TXmlNode section);
  // Adds the user fields of the section that are not there yet.
  void LoadUser(TXmlNode section);
  void SaveSys(TXmlNode section);
  void SaveUser(TXmlNode section);

 private:
  TQXFrameType FItemType;
  TNamedList<TMetaFieldDef> FList;
};

// Elements below `node`, in document order; text between them is skipped.
template <class TVisit>
void ForEachElement(TXmlNode node, TVisit visit) {
  for (TXmlNode child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) visit(child);
}

}  // namespace corvela

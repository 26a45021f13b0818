// The item kinds, field types and field flags of the application's records,
// the letters the flags take in the metadata files, and the naming rules
// that tell system fields from user fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace corvela {

enum class TQXFrameType : uint8_t { ftUnknow, ftNote, ftRef, ftMind };

// The names are also the texts of the types in the metadata files.
enum class TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftInteger,
  ftDate,
  ftDateTime,
  ftName,
  ftCate,
  ftMultiple,
  ftFlags,
  ftImage,
  ftBoolean
};

std::u16string_view FieldTypeName(TFieldType type);
// The type of that name, letter case ignored; nothing for any other text.
std::optional<TFieldType> FieldTypeOfName(std::u16string_view name);
// Whether a field of that type holds several values (names, categories,
// multiple entries).
bool IsMultiPartType(TFieldType type);

enum TFieldFlag : uint8_t { ffVisible, ffEditable, ffViewable };

// One byte: bits 0-2 are the flags above; bits 3-7 mean nothing here and are
// kept as they are.
class TFieldFlags {
 public:
  static constexpr uint8_t kFlagBits = 0x07;

  constexpr TFieldFlags() = default;
  constexpr explicit TFieldFlags(uint8_t bits) : FBits(bits) {}

  uint8_t Bits() const { return FBits; }
  // Bits 0-7; a bit outside them is never set.
  bool Has(int bit) const { return bit >= 0 && bit < 8 && (FBits >> bit & 1) != 0; }
  void Set(int bit, bool on);

  // The letters ("V", "E", "W") of those of `encoded` that are off, in flag
  // order; empty when all are on.
  std::u16string Text(std::initializer_list<TFieldFlag> encoded) const;
  // Each of `encoded` on unless its letter occurs somewhere in `text`.
  void ReadText(std::u16string_view text, std::initializer_list<TFieldFlag> encoded);

  bool operator==(const TFieldFlags&) const = default;

 private:
  uint8_t FBits = kFlagBits;
};

// At least two characters and no leading "_".
bool FieldIsMasterField(std::u16string_view name);
// Fewer than two characters, or a leading "__": defined by the user.
bool FieldIsUserField(std::u16string_view name);
bool FieldIsDetailField(std::u16string_view name);
// Fewer than two characters, or a leading "_": made by the user.
bool IsUserTemplateName(std::u16string_view name);

}  // namespace corvela

/*
 * Maps field types to their file names by position in a table that follows the enum's order. Also
 * maps flags to the letters "V", "E" and "W" by flag number, and classifies names as system, user
 * or detail fields from their length and leading underscores.
 */
#include "metadata/field_kinds.h"

#include <algorithm>
#include <array>

#include "util/strings.h"

namespace corvela {
namespace {

// Indexed by enum value, so the entries must stay in TFieldType's order; .at throws
// std::out_of_range for a value past ftBoolean.
constexpr std::array<std::u16string_view, 11> kFieldTypeNames = {
    u"ftUnknown", u"ftString", u"ftInteger", u"ftDate",  u"ftDateTime", u"ftName",
    u"ftCate",    u"ftMultiple", u"ftFlags", u"ftImage", u"ftBoolean"};

constexpr std::u16string_view kFlagLetters = u"VEW";

}  // namespace

std::u16string_view FieldTypeName(TFieldType type) { return kFieldTypeNames.at(static_cast<size_t>(type)); }

// A linear search in which the first match wins, and the match's index is converted back to the
// enum.
std::optional<TFieldType> FieldTypeOfName(std::u16string_view name) {
  for (size_t i = 0; i < kFieldTypeNames.size(); ++i)
    if (SameText(kFieldTypeNames[i], name)) return static_cast<TFieldType>(i);
  return std::nullopt;
}

bool IsMultiPartType(TFieldType type) {
  return type == TFieldType::ftName || type == TFieldType::ftCate || type == TFieldType::ftMultiple;
}

void TFieldFlags::Set(int bit, bool on) {
  // A bit outside 0-7 is ignored, so the shift never goes past the byte.
  if (bit < 0 || bit >= 8) return;
  const auto mask = static_cast<uint8_t>(1u << bit);
  FBits = on ? static_cast<uint8_t>(FBits | mask) : static_cast<uint8_t>(FBits & ~mask);
}

std::u16string TFieldFlags::Text(std::initializer_list<TFieldFlag> encoded) const {
  std::u16string text;
  for (size_t flag = 0; flag < kFlagLetters.size(); ++flag) {
    // With encoded {E,W}, visible and viewable on and editable off, the result is "E".
    const bool isEncoded = std::find(encoded.begin(), encoded.end(), flag) != encoded.end();
    if (isEncoded && !Has(static_cast<int>(flag))) text += kFlagLetters[flag];
  }
  return text;
}

void TFieldFlags::ReadText(std::u16string_view text, std::initializer_list<TFieldFlag> encoded) {
  // Letters may come in any order and other characters are ignored; "WX" turns editable on and
  // viewable off. Flags not in `encoded` keep their bits.
  for (const TFieldFlag flag : encoded) Set(flag, text.find(kFlagLetters[flag]) == std::u16string_view::npos);
}

bool FieldIsMasterField(std::u16string_view name) { return name.size() >= 2 && name[0] != u'_'; }

// "_ab" is neither a user field nor a master field, but it is a detail field.
bool FieldIsUserField(std::u16string_view name) { return name.size() < 2 || name.starts_with(u"__"); }

bool FieldIsDetailField(std::u16string_view name) { return !FieldIsMasterField(name); }

// A single leading underscore is enough here, whereas user field names need two.
bool IsUserTemplateName(std::u16string_view name) { return name.size() < 2 || name[0] == u'_'; }

}  // namespace corvela

/*
 * Names the set bits of a stored flags value: a subclass's GetFlags turns the value into a mask,
 * and GetText joins the texts of the mask's bits, in bit order, into one bracketed list. Adapters
 * built with a fixed text list are read-only; the others grow by Add, each text doubling FlagsMax.
 */
#include "metadata/flags_adapter.h"

#include "util/format.h"
#include "util/translate.h"

namespace corvela {
namespace {

// Bit 31 is the sign; a mask has no more bits than an int value.
constexpr int kMaxTexts = 31;

}  // namespace

TMetaFlagsAdapter::TMetaFlagsAdapter(TMetaFieldDef* fieldDef, std::vector<std::u16string> texts)
    : FFlagsMax(int64_t{1} << texts.size()), FFieldDef(fieldDef), FReadonly(true), FTexts(std::move(texts)) {}

std::u16string TMetaFlagsAdapter::GetText(int flagsValue) const {
  const int mask = GetFlags(flagsValue);
  std::u16string text;
  if (mask == 0) return text;
  for (int i = 0; i < Count() && i < kMaxTexts; ++i) {
    if ((mask >> i & 1) == 0) continue;
    const std::u16string& each = FTexts[static_cast<size_t>(i)];
    // Mask 5 with the relation texts takes bits 0 and 2, giving "Files", then "Files, References".
    text = text.empty() ? each : Format(u"%s, %s", {text, each});
  }
  return text.empty() ? text : Format(u"[%s]", {text});
}

bool TMetaFlagsAdapter::Add(const std::u16string& flagText) {
  if (FReadonly) return false;
  FTexts.push_back(flagText);
  // Past 31 texts the range stays that of every int value.
  if (Count() <= kMaxTexts) FFlagsMax *= 2;
  return true;
}

bool TMetaFlagsAdapter::Clear() {
  if (FReadonly) return false;
  FTexts.clear();
  FFlagsMax = 1;
  return true;
}

int TMetaFlagsAdapterUser::GetFlags(int flagsValue) const {
  // With three texts FlagsMax is 8, so 5 passes as mask 5 while 8 or -1 read as no flags at all.
  return flagsValue >= 0 && flagsValue < FlagsMax() ? flagsValue : 0;
}

TMetaFlagsAdapterRelations::TMetaFlagsAdapterRelations(TMetaFieldDef* fieldDef)
    : TMetaFlagsAdapter(fieldDef,
                        {Translate(u"Files"), Translate(u"Notes"), Translate(u"References"), Translate(u"Directories")}) {}

int TMetaFlagsAdapterRelations::GetFlags(int flagsValue) const {
  const auto value = static_cast<uint32_t>(flagsValue);
  // Bits 30, 28, 26 and 24 become mask bits 0 to 3; e.g. 0x44000000 sets bits 30 and 26, giving
  // mask 5.
  return static_cast<int>((value >> 30 & 1) | (value >> 28 & 1) << 1 | (value >> 26 & 1) << 2 | (value >> 24 & 1) << 3);
}

}  // namespace corvela

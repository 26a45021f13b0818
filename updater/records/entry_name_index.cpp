#include "updater/records/entry_name_index.h"

#include <cstring>

namespace corvela {
namespace {

char16_t LowerAZ(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// Equal for names that differ in the case of A-Z: bit 5 of every unit is
// set before mixing (units that differ in that bit alone collide, and the
// comparison tells them apart). Four units per step.
uint32_t FoldedHash(std::u16string_view name) {
  constexpr uint64_t kCaseBits = 0x0020002000200020u;
  constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdu;
  uint64_t hash = name.size();
  size_t at = 0;
  for (; at + 4 <= name.size(); at += 4) {
    uint64_t units;
    std::memcpy(&units, name.data() + at, sizeof units);
    hash = (hash ^ (units | kCaseBits)) * kMultiplier;
    hash ^= hash >> 32;
  }
  for (; at < name.size(); ++at) hash = (hash ^ (name[at] | 0x20u)) * kMultiplier;
  hash ^= hash >> 29;
  return static_cast<uint32_t>(hash);
}

bool SameFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAZ(a[i]) != LowerAZ(b[i])) return false;
  return true;
}

}  // namespace

void TEntryNameIndex::Clear(size_t count) {
  size_t slots = 64;
  while (slots < count * 2) slots *= 2;
  FSlots.assign(count > 0 ? slots : 0, TSlot{});
  FUsed = 0;
}

// The slot holding `name`, else the free slot where it belongs. The table
// is never full: Add grows it at half load.
size_t TEntryNameIndex::SlotOf(std::u16string_view name, uint32_t hash) const {
  const size_t mask = Mask();
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const TSlot& slot = FSlots[at];
    if (slot.Position < 0 || (slot.Hash == hash && SameFolded(slot.Name, name))) return at;
  }
}

void TEntryNameIndex::Grow() {
  std::vector<TSlot> old(FSlots.empty() ? 64 : FSlots.size() * 2);
  old.swap(FSlots);
  for (const TSlot& slot : old)
    if (slot.Position >= 0) FSlots[SlotOf(slot.Name, slot.Hash)] = slot;
}

void TEntryNameIndex::Add(std::u16string_view name, int position) {
  if ((FUsed + 1) * 2 > FSlots.size()) Grow();
  const uint32_t hash = FoldedHash(name);
  TSlot& slot = FSlots[SlotOf(name, hash)];
  if (slot.Position < 0) ++FUsed;
  slot = {name, position, hash};
}

int TEntryNameIndex::Find(std::u16string_view name) const {
  if (FSlots.empty()) return -1;
  return FSlots[SlotOf(name, FoldedHash(name))].Position;
}

}  // namespace corvela

namespace corvela {

void TEntryNameIndex::Prefetch(std::u16string_view name) const {
  if (!FSlots.empty()) __builtin_prefetch(&FSlots[FoldedHash(name) & Mask()]);
}

}  // namespace corvela

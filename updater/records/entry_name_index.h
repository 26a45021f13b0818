// Positions of a kind's update entries by file name, the letters A-Z in
// either case taken as equal: an open-addressing table that grows with the
// entries, so that lookups stay constant-time in lists of any size and an
// added entry joins the index instead of invalidating it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvela {

class TEntryNameIndex {
 public:
  // Empties the index and makes room for `count` names.
  void Clear(size_t count = 0);
  // Indexes `name` at `position`; a name already there takes the new
  // position. The index keeps the view: its text must stay unchanged and in
  // place until the next Clear.
  void Add(std::u16string_view name, int position);
  // The position of `name`; -1 when it is not indexed.
  int Find(std::u16string_view name) const;
  // Starts loading the memory a later Add or Find of `name` will touch:
  // walks over many names wait for memory, not for work.
  void Prefetch(std::u16string_view name) const;

 private:
  struct TSlot {
    std::u16string_view Name;
    int32_t Position = -1;
    uint32_t Hash = 0;
  };

  size_t SlotOf(std::u16string_view name, uint32_t hash) const;
  size_t Mask() const { return FSlots.size() - 1; }
  void Grow();

  std::vector<TSlot> FSlots;
  size_t FUsed = 0;
};

}  // namespace corvela

// The owned, ordered items of a metadata collection with their name index.
// Several items may share a name; the index then answers the one entered
// last, and deleting that one lets another of the name be found again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/exception.h"
#include "util/format.h"
#include "util/hash_map.h"

namespace corvela {

template <class T>
class TNamedList {
 public:
  explicit TNamedList(uint32_t hashSize) : FNames(hashSize) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  T& At(int index) const {
    CheckIndex(index, Count() - 1);
    return *FItems[static_cast<size_t>(index)];
  }
  T* Find(std::u16string_view name) const {
    THashData data = 0;
    return FNames.Find(name, data) ? reinterpret_cast<T*>(data) : nullptr;
  }
  // Positions are looked up for every field when a template is compared or
  // saved; they are counted once after each change of the order rather than
  // by a walk of the list per lookup.
  int IndexOf(const T* item) const {
    if (FPositions.empty() && !FItems.empty())
      for (size_t i = 0; i < FItems.size(); ++i) FPositions.emplace(FItems[i].get(), static_cast<int>(i));
    const auto found = FPositions.find(item);
    return found == FPositions.end() ? -1 : found->second;
  }

  // Nameless items stay out of the index until EnterName.
  T& Insert(int index, std::unique_ptr<T> item) {
    CheckIndex(index, Count());
    FPositions.clear();
    T& inserted = **FItems.insert(FItems.begin() + index, std::move(item));
    if (!inserted.Name().empty()) EnterName(inserted);
    return inserted;
  }
  T& Append(std::unique_ptr<T> item) { return Insert(Count(), std::move(item)); }
  void EnterName(T& item) { FNames.Add(item.Name(), reinterpret_cast<THashData>(&item)); }
  // After the item's name changed from `oldName`.
  void Rename(T& item, std::u16string_view oldName) {
    ForgetName(item, oldName);
    if (!item.Name().empty()) EnterName(item);
  }

  void Delete(int index) {
    CheckIndex(index, Count() - 1);
    FPositions.clear();
    std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    ForgetName(*item, item->Name());
  }
  void Move(int curIndex, int newIndex) {
    CheckIndex(curIndex, Count() - 1);
    CheckIndex(newIndex, Count() - 1);
    if (curIndex == newIndex) return;
    FPositions.clear();
    std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(curIndex)]);
    FItems.erase(FItems.begin() + curIndex);
    FItems.insert(FItems.begin() + newIndex, std::move(item));
  }
  void Clear() {
    FNames.Clear();
    FPositions.clear();
    FItems.clear();
  }
  // Ties keep their order; the index is unchanged, as it names items, not
  // positions.
  template <class TLess>
  void StableSort(TLess less) {
    FPositions.clear();
    std::stable_sort(FItems.begin(), FItems.end(), [&less](const auto& a, const auto& b) { return less(*a, *b); });
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  static void CheckIndex(int index, int last) {
    if (index < 0 || index > last) throw Exception(Format(u"List index out of bounds (%d)", {index}));
  }
  // Removes the name when it leads to `item`, and lets the last other item
  // of that name be found instead.
  void ForgetName(const T& item, std::u16string_view name) {
    if (Find(name) != &item) return;
    FNames.Delete(name);
    for (auto each = FItems.rbegin(); each != FItems.rend(); ++each)
      if (each->get() != &item && (*each)->Name() == name) {
        EnterName(**each);
        return;
      }
  }

  std::vector<std::unique_ptr<T>> FItems;
  TCustomHashMap FNames;
  // Empty until asked for after a change.
  mutable std::unordered_map<const T*, int> FPositions;
};

}  // namespace corvela

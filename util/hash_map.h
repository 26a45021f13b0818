// Name index of the lists of configuration files, update entries and field
// definitions: wide-string names to pointer-sized values in a bucket count
// fixed at creation, chosen by each user for its expected list length.
//
// Names are case-sensitive, code unit by code unit. The map has no locking
// of its own; its users serialise access to it.
#pragma once

#include <cstdint>
#include <forward_list>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvela {

// Positions, kinds or object addresses; the map never owns what it holds.
using THashData = std::intptr_t;

// Called for each entry; may change the entry's data in place. False ends
// the walk.
using TIterateProc = std::function<bool(const std::u16string& name, THashData& data)>;

class TCustomHashMap {
 public:
  // At least one bucket; 0 raises Exception.
  explicit TCustomHashMap(uint32_t AHashSize);

  // Inserts the name, or replaces the data of a name already there; answers
  // the name's bucket.
  uint32_t Add(std::u16string_view name, THashData data);
  bool Delete(std::u16string_view name);
  bool Exists(std::u16string_view name) const;
  // The name's data; `data` is left alone when the name is absent.
  bool Find(std::u16string_view name, THashData& data) const;
  void Clear();
  // Buckets in ascending order, each from its most recently added entry.
  // False when the walk was ended by `proc`.
  bool Iterate(const TIterateProc& proc);

  int Count() const { return FCount; }

 private:
  struct THashNode {
    std::u16string Name;
    THashData Data;
    uint32_t Hash;
  };
  using TBucket = std::forward_list<THashNode>;

  uint32_t BucketOf(uint32_t hash) const { return hash % static_cast<uint32_t>(FHashNodes.size()); }

  // Buckets are singly linked: every unlink starts from a walk of the bucket
  // anyway, so a back link would buy nothing.
  std::vector<TBucket> FHashNodes;
  int FCount = 0;
};

}  // namespace corvela

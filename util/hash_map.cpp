/*
 * Keeps named entries in a fixed vector of singly linked buckets, each picked by an ELF-style hash
 * modulo the bucket count. Each node stores its own hash, so a search compares hashes before it
 * compares names. Add, Delete and Find each hash the name, pick the bucket through BucketOf and
 * search it with the same Matches predicate. FCount follows the insertions in Add, the removals in
 * Delete and the reset in Clear.
 */
#include "util/hash_map.h"

#include <algorithm>

#include "util/exception.h"
#include "util/translate.h"

namespace corvela {
namespace {

// ELF hash over the UTF-16 code units, each as two bytes, low byte first.
uint32_t HashOf(std::u16string_view name) {
  uint32_t h = 0;
  auto feed = [&h](uint32_t byte) {
    h = (h << 4) + byte;
    const uint32_t g = h & 0xF0000000u;
    // The top nibble is folded back into bits 4 to 7 and then cleared, so h never exceeds 28 bits.
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  };
  for (const char16_t unit : name) {
    // The low byte goes in first: u"A" feeds 0x41 and then 0, which gives 0x410, and with 16
    // buckets that lands in bucket 0.
    feed(unit & 0xFFu);
    feed(static_cast<uint32_t>(unit) >> 8);
  }
  return h;
}

// The stored hash rules out most other names before any text comparison.
auto Matches(std::u16string_view name, uint32_t hash) {
  return [name, hash](const auto& node) { return node.Hash == hash && node.Name == name; };
}

}  // namespace

TCustomHashMap::TCustomHashMap(uint32_t AHashSize) {
  // The bucket is picked by a modulus, which 0 would make undefined.
  if (AHashSize == 0) throw Exception(Translate(u"A hash map needs at least one bucket"));
  FHashNodes.resize(AHashSize);
}

uint32_t TCustomHashMap::Add(std::u16string_view name, THashData data) {
  const uint32_t hash = HashOf(name);
  const uint32_t index = BucketOf(hash);
  TBucket& bucket = FHashNodes[index];
  // A name that is already present only has its data replaced, so Count does not change.
  if (const auto node = std::find_if(bucket.begin(), bucket.end(), Matches(name, hash)); node != bucket.end()) {
    node->Data = data;
  } else {
    // New entries go to the front, which is why Iterate sees each bucket's newest entry first.
    bucket.push_front(THashNode{std::u16string(name), data, hash});
    ++FCount;
  }
  return index;
}

bool TCustomHashMap::Delete(std::u16string_view name) {
  const uint32_t hash = HashOf(name);
  // Add never stores a name twice, so at most one node is removed.
  const auto removed = FHashNodes[BucketOf(hash)].remove_if(Matches(name, hash));
  FCount -= static_cast<int>(removed);
  return removed > 0;
}

bool TCustomHashMap::Exists(std::u16string_view name) const {
  THashData ignored;
  return Find(name, ignored);
}

bool TCustomHashMap::Find(std::u16string_view name, THashData& data) const {
  const uint32_t hash = HashOf(name);
  const TBucket& bucket = FHashNodes[BucketOf(hash)];
  const auto node = std::find_if(bucket.begin(), bucket.end(), Matches(name, hash));
  if (node == bucket.end()) return false;
  data = node->Data;
  return true;
}

void TCustomHashMap::Clear() {
  for (TBucket& bucket : FHashNodes) bucket.clear();
  FCount = 0;
}

// The data is passed by reference so that proc can change it; the names stay const.
bool TCustomHashMap::Iterate(const TIterateProc& proc) {
  for (TBucket& bucket : FHashNodes)
    for (THashNode& node : bucket)
      if (!proc(node.Name, node.Data)) return false;
  return true;
}

}  // namespace corvela

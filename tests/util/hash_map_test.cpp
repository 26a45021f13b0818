/*
 * Tests TCustomHashMap, which maps UTF-16 names to THashData in a fixed number of chained buckets
 * set at construction. Add returns the bucket it used, which lets the tests pin the hash itself.
 * Find, Exists and Delete match names exactly, with letter case significant. Iterate walks the
 * buckets from 0 upward and each chain from its most recent entry, and stops when the callback
 * returns false. Clear empties the map so it can be filled again.
 */
#include "util/hash_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

std::u16string Numbered(int i) { return Utf8ToWide("entry" + std::to_string(i)); }

// The name's data, or -1 when absent.
THashData DataOf(const TCustomHashMap& map, std::u16string_view name) {
  // Find leaves data untouched on a miss, so the result comes from Find's return value rather than
  // from data.
  THashData data = -1;
  return map.Find(name, data) ? data : -1;
}

// Collects names in Iterate's visiting order. The callback always returns true, so Iterate must
// report true.
std::vector<std::u16string> Names(TCustomHashMap& map) {
  std::vector<std::u16string> names;
  EXPECT_TRUE(map.Iterate([&](const std::u16string& name, THashData&) {
    names.push_back(name);
    return true;
  }));
  return names;
}

// A name, the bucket count of the map it goes into, and the bucket Add must return for it.
struct TBucketCase {
  std::u16string Name;
  uint32_t HashSize;
  uint32_t Bucket;
};

// Each case builds a fresh map, so the returned bucket depends only on the name and the bucket
// count. The same name "A" lands in bucket 1040 of 4093 and in bucket 19 of 1021.
TEST(CustomHashMap, BucketIsTheElfHashOfBothBytesOfEachCodeUnitModuloTheBucketCount) {
  const std::vector<TBucketCase> cases = {
      {u"", 4093, 0},
      {u"A", 4093, 1040},  // 41 00
      {u"A", 1021, 19},
      {u"Styles\\", 1021, 836},
      {u"styles\\", 1021, 324},        // letter case changes the hash
      {u"Connections\\", 4093, 2350},  // long enough to fold the top bits back in
      {u"Zo\u00EB", 4093, 3632},       // a low byte above 7F is not sign-extended
      {u"\u6587", 4093, 2261},         // 87 65: low byte first
      {u"\U0001F600", 4093, 2492},     // each surrogate on its own
  };
  for (const TBucketCase& c : cases) {
    SCOPED_TRACE(test::Units(c.Name) + "in " + std::to_string(c.HashSize));
    TCustomHashMap map(c.HashSize);
    EXPECT_EQ(map.Add(c.Name, 1), c.Bucket);
    EXPECT_EQ(DataOf(map, c.Name), 1);
  }
}

// A second Add of the same name returns the same bucket and keeps the count at 1, but its data 20
// replaces the old 10.
TEST(CustomHashMap, AddOfAnExistingNameReplacesItsDataOnly) {
  TCustomHashMap map(101);
  const uint32_t bucket = map.Add(u"apa.qxs", 10);
  EXPECT_EQ(map.Add(u"apa.qxs", 20), bucket);
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(DataOf(map, u"apa.qxs"), 20);
}

TEST(CustomHashMap, NamesDifferingInLetterCaseAreDifferentKeys) {
  TCustomHashMap map(61);
  map.Add(u"Styles\\", 1);
  map.Add(u"styles\\", 2);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(DataOf(map, u"Styles\\"), 1);
  EXPECT_EQ(DataOf(map, u"styles\\"), 2);
  EXPECT_FALSE(map.Exists(u"STYLES\\"));
}

TEST(CustomHashMap, IterateWalksBucketsInOrderEachFromItsNewestEntry) {
  // Buckets in 7: "a" 5, "A" 4, "ba" 5, "b" 0, "ab" 6, "" 0, "abc" 5.
  TCustomHashMap map(7);
  for (const char16_t* name : {u"a", u"A", u"ba", u"b", u"ab", u"", u"abc"}) map.Add(name, 0);
  // Tracing the buckets: bucket 0 gives "" before "b" because "" was added later, then bucket 4
  // gives "A", bucket 5 gives "abc", "ba", "a" newest first, and bucket 6 gives "ab".
  EXPECT_EQ(Names(map), (std::vector<std::u16string>{u"", u"b", u"A", u"abc", u"ba", u"a", u"ab"}));
}

// With one bucket every Add returns 0 and all entries share one chain, so Iterate reports them in
// the reverse of their insertion order.
TEST(CustomHashMap, OneBucketHoldsEverythingNewestFirst) {
  TCustomHashMap map(1);
  for (const char16_t* name : {u"first", u"second", u"third", u"fourth"}) EXPECT_EQ(map.Add(name, 0), 0u);
  EXPECT_EQ(Names(map), (std::vector<std::u16string>{u"fourth", u"third", u"second", u"first"}));

  // Unlinking from the middle, the head and the tail keeps the rest linked.
  EXPECT_TRUE(map.Delete(u"second"));
  EXPECT_EQ(Names(map), (std::vector<std::u16string>{u"fourth", u"third", u"first"}));
  EXPECT_TRUE(map.Delete(u"fourth"));
  EXPECT_TRUE(map.Delete(u"first"));
  EXPECT_EQ(Names(map), std::vector<std::u16string>{u"third"});
  EXPECT_EQ(map.Count(), 1);
}

// A miss returns false and changes neither the count nor the data out-parameter, and a name that
// was deleted cannot be deleted a second time.
TEST(CustomHashMap, AbsentNamesAnswerFalseAndChangeNothing) {
  TCustomHashMap map(101);
  map.Add(u"present", 5);
  EXPECT_FALSE(map.Delete(u"absent"));
  EXPECT_FALSE(map.Exists(u"absent"));
  THashData data = 42;
  EXPECT_FALSE(map.Find(u"absent", data));
  EXPECT_EQ(data, 42) << "left alone";
  EXPECT_FALSE(map.Delete(u"Present"));
  EXPECT_EQ(map.Count(), 1);
  EXPECT_TRUE(map.Delete(u"present"));
  EXPECT_FALSE(map.Delete(u"present"));
  EXPECT_EQ(map.Count(), 0);
}

// Writes through the data reference Iterate hands to the callback are seen by later Find calls.
TEST(CustomHashMap, IterateMayChangeDataInPlace) {
  TCustomHashMap map(3);
  map.Add(u"x", 1);
  map.Add(u"y", 2);
  EXPECT_TRUE(map.Iterate([](const std::u16string&, THashData& data) {
    data *= 10;
    return true;
  }));
  EXPECT_EQ(DataOf(map, u"x"), 10);
  EXPECT_EQ(DataOf(map, u"y"), 20);
}

// Buckets 0 and 4 come first, so the walk visits "b" and then "A". The callback's false for "A"
// stops the walk before buckets 5 and 6, and Iterate then returns false.
TEST(CustomHashMap, FalseFromTheProcEndsTheWholeWalk) {
  TCustomHashMap map(7);
  for (const char16_t* name : {u"b", u"A", u"a", u"ab"}) map.Add(name, 0);  // buckets 0, 4, 5, 6
  std::vector<std::u16string> visited;
  EXPECT_FALSE(map.Iterate([&](const std::u16string& name, THashData&) {
    visited.push_back(name);
    return name != u"A";
  }));
  EXPECT_EQ(visited, (std::vector<std::u16string>{u"b", u"A"}));
}

// After Clear the 100 entries are gone from Count, Iterate and Exists, and Add works again on the
// same object.
TEST(CustomHashMap, ClearEmptiesTheMapForReuse) {
  TCustomHashMap map(61);
  for (int i = 0; i < 100; ++i) map.Add(Numbered(i), i);
  ASSERT_EQ(map.Count(), 100);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_TRUE(Names(map).empty());
  EXPECT_FALSE(map.Exists(Numbered(0)));
  map.Add(Numbered(0), 7);
  EXPECT_EQ(DataOf(map, Numbered(0)), 7);
}

// 20000 names in 101 buckets gives chains that average about 198 entries. Every returned bucket
// must stay below 101, and every 997th entry is checked for its data.
TEST(CustomHashMap, FarMoreEntriesThanBucketsStayFindable) {
  TCustomHashMap map(101);
  constexpr int kEntries = 20000;
  for (int i = 0; i < kEntries; ++i) EXPECT_LT(map.Add(Numbered(i), i), 101u);
  EXPECT_EQ(map.Count(), kEntries);
  for (int i = 0; i < kEntries; i += 997) EXPECT_EQ(DataOf(map, Numbered(i)), i);
}

// The constructor rejects a bucket count of zero by throwing Exception.
TEST(CustomHashMap, ZeroBucketsAreRefused) { EXPECT_THROW(TCustomHashMap(0), Exception); }

}  // namespace
}  // namespace corvela

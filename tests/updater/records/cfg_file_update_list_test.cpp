/*
 * Tests for TQXConfigCfgFileUpdateList and its entries, with no network. A list body is an
 * eight-digit hexadecimal checksum followed by entry lines that ListBody and EntryLine build.
 * Parse sorts each line into a kind by its folder, and the count cases show what a rejected body
 * leaves in a list that already held one entry. The later tests fill lists by hand to check
 * ValidCount, the revision queries, the case-folded name index, Exclude, and the deep and shallow
 * forms of Merge.
 */
#include "updater/records/cfg_file_update_list.h"

#include <gtest/gtest.h>

#include "tests/updater/records/update_list_test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using test::EntryLine;
using test::ListBody;
using K = TQXConfigFileType;

// The fixture's only member is FKinds, built and destroyed around each test; no test body uses it
// directly.
class UpdateListTest : public ::testing::Test {
  test::TKindsTable FKinds;
};

// Sums the entries of every kind in kConfigFileTypes, counting omitted ones too, so it can be
// checked against ValidCount.
int TotalCount(const TQXConfigCfgFileUpdateList& list) {
  int count = 0;
  for (K kind : kConfigFileTypes) count += list.Entries(kind).Count();
  return count;
}

// A list that already holds one entry, to see what a parse leaves of it.
void Prefill(TQXConfigCfgFileUpdateList& list) {
  // An ASSERT failure here returns only from Prefill, not from the calling test, which then goes
  // on with a list that may not hold the expected entry.
  ASSERT_TRUE(list.Parse(ListBody(EntryLine("Styles\\old.qxs", false, 3, 1))));
  ASSERT_EQ(TotalCount(list), 1);
}

TEST_F(UpdateListTest, BodiesAndTheirOutcome) {
  // A valid style line at revision 120 that many cases add after a bad line, to show whether the
  // bad line alone is dropped or the whole body is rejected.
  const std::string good = EntryLine("Styles\\APA.qxs", false, 120, 0xDEADBEEF);
  const struct {
    const char* name;
    std::string body;
    bool parsed;
    int entries;  // -1: the prefilled list is left unchanged
  } cases[] = {
      {"empty list", "00000000", true, 0},
      {"8 bytes but not zero", "0000000A", false, -1},
      {"shorter than 8 bytes", "0000000", false, -1},
      {"checksum not hexadecimal", "0000000G" + good, false, -1},
      {"checksum mismatch", "00000000" + good, false, 0},
      {"lower-case checksum", [&] {
         std::string body = ListBody(good);
         // Only the eight checksum characters are lower-cased; the entry lines keep their case.
         for (int i = 0; i < 8; ++i) body[i] = static_cast<char>(std::tolower(body[i]));
         return body;
       }(), true, 1},
      {"line break after the last line", ListBody(good + "\r\n"), true, 1},
      {"LF and CR line ends", ListBody(good + "\n" + EntryLine("Filters\\a.qxf", false, 1, 2) + "\r" +
                                       EntryLine("Themes\\b.qxm", true, 2, 3)), true, 3},
      {"byte-order mark", ListBody("\xEF\xBB\xBF" + good), false, 0},
      {"blank line between", ListBody(good + "\r\n\r\n" + EntryLine("Filters\\a.qxf", false, 1, 2)), false, 1},
      {"upper-case X flag", ListBody("\"Styles\\a.qxs\",X,5,00000001"), false, 0},
      {"other flag", ListBody("\"Styles\\a.qxs\",-,5,00000001"), false, 0},
      {"revision with leading zero", ListBody("\"Styles\\a.qxs\", ,05,00000001"), false, 0},
      {"revision zero", ListBody("\"Styles\\a.qxs\", ,0,00000001"), false, 0},
      {"revision too large", ListBody("\"Styles\\a.qxs\", ,99999999999,00000001"), false, 0},
      {"largest revision", ListBody("\"Styles\\a.qxs\", ,2147483647,00000001"), true, 1},
      {"revision past the largest", ListBody("\"Styles\\a.qxs\", ,2147483648,00000001"), false, 0},
      {"hash of 7 digits", ListBody("\"Styles\\a.qxs\", ,5,0000001"), false, 0},
      {"hash of 9 digits", ListBody("\"Styles\\a.qxs\", ,5,000000012"), false, 0},
      {"hash not hexadecimal", ListBody("\"Styles\\a.qxs\", ,5,0000000g"), false, 0},
      {"text after the hash", ListBody("\"Styles\\a.qxs\", ,5,00000001,anything \"here\""), true, 1},
      {"4-character extension", ListBody("\"Styles\\ab.qxsx\", ,5,00000001"), false, 0},
      {"name too short", ListBody("\"S\\.qs\", ,5,00000001"), false, 0},
      {"no closing quote", ListBody("\"Styles\\a.qxs, ,5,00000001"), false, 0},
      {"no folder", ListBody("\"a.qxs\", ,5,00000001"), false, 0},
      {"backslash first", ListBody("\"\\abc.qxs\", ,5,00000001"), false, 0},
      // Its last four characters would pass for an extension.
      {"backslash last", ListBody("\"Styles\\ab.qx\\\", ,5,00000001"), false, 0},
      {"unknown folder skipped", ListBody("\"Other\\a.qxs\", ,5,00000001\r\n" + good), true, 1},
      {"folder case matters", ListBody("\"styles\\a.qxs\", ,5,00000001\r\n" + good), true, 1},
      {"lines before a broken one stay", ListBody(good + "\r\nbroken line"), false, 1},
      {"name leading out of the folder", ListBody("\"Styles\\../../x.qxs\", ,5,00000001\r\n" + good), true, 1},
      {"name with a slash", ListBody("\"Styles\\sub/x.qxs\", ,5,00000001\r\n" + good), true, 1},
      {"name with a control character", ListBody("\"Styles\\a\tb.qxs\", ,5,00000001\r\n" + good), true, 1},
      {"invalid UTF-8 in a name", ListBody("\"Styles\\\xF4\x90\x80\x80\xFF.qxs\", ,5,00000001\r\n" + good), true, 2},
      {"truncated UTF-8 at the end", ListBody(good + "\r\n\xE2\x82"), false, 1},
      // The extension counts characters, not bytes.
      {"extension of multi-byte characters", ListBody("\"Styles\\a.\xC3\xA9\xE2\x82\xACz\", ,5,00000001"), true, 1},
      {"extension of four characters, two bytes each",
       ListBody("\"Styles\\a.\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\", ,5,00000001"), false, 0},
      // A short name reaches back into its folder for the rules of length
      // and extension: valid lines, of folders that are not kinds'.
      {"short name after a dotted folder", ListBody("\"a.\\xy\", ,5,00000001\r\n" + good), true, 1},
      {"short name after a plain folder", ListBody("\"ab\\xy\", ,5,00000001\r\n" + good), false, 0},
      {"lone CR line ends throughout", ListBody(good + "\r" + good + "\r" + good + "\r\n" + good), true, 4},
  };
  // The outcomes form a pattern: a bad header such as "0000000A" or "0000000G" leaves the
  // prefilled entry, while a checksum mismatch or a bad entry line empties the list first. "lines
  // before a broken one stay" ends false with 1, the good line rather than old.qxs. Revisions are
  // bounded by 2147483647, the largest 32-bit int; 2147483648 fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQXConfigCfgFileUpdateList list;
    Prefill(list);
    EXPECT_EQ(list.Parse(c.body), c.parsed);
    // The -1 marker maps to the single prefilled entry.
    EXPECT_EQ(TotalCount(list), c.entries < 0 ? 1 : c.entries);
    // Parse never marks entries omitted, so every parsed entry counts as valid.
    EXPECT_EQ(list.ValidCount(), TotalCount(list));
  }
}

// Four lines: two go to styles (the Styles.Volumes folder counts as Styles), Config goes to
// cftUnknown, and the Unknown folder line is skipped, which is why ValidCount is 3 and the
// revision 999 is not seen.
TEST_F(UpdateListTest, EntryValuesAndKinds) {
  TQXConfigCfgFileUpdateList list;
  const std::string text = EntryLine("Styles\\APA 7th.qxs", true, 120, 0x0BADF00D) + "\r\n" +
                           EntryLine("Styles.Volumes\\Big.qxs", false, 7, 0xa) + "\r\n" +
                           EntryLine("Config\\SysConfig.dat", false, 9, 1) + "\r\n" +
                           EntryLine("Unknown\\High.qxs", false, 999, 1);
  ASSERT_TRUE(list.Parse(ListBody(text)));
  const auto& styles = list.Entries(K::cftStyle);
  ASSERT_EQ(styles.Count(), 2);
  EXPECT_EQ(styles.ItemAt(0).FileName(), u"APA 7th.qxs");
  EXPECT_EQ(styles.ItemAt(0).Path(), u"Styles\\");
  EXPECT_TRUE(styles.ItemAt(0).Deleted);
  EXPECT_EQ(styles.ItemAt(0).Revision, 120);
  EXPECT_EQ(styles.ItemAt(0).Hash, 0x0BADF00Du);
  EXPECT_EQ(styles.ItemAt(1).Path(), u"Styles.Volumes\\");
  EXPECT_FALSE(styles.ItemAt(1).Deleted);
  EXPECT_EQ(list.Entries(K::cftUnknown).ItemAt(0).FileName(), u"SysConfig.dat");
  // The skipped line's revision does not count.
  EXPECT_EQ(list.NewRevision(), 120);
  EXPECT_EQ(list.ValidCount(), 3);
}

// Each folder, and the same folder with ".Volumes" added, must land in its kind; "Config" maps to
// cftUnknown, not to a kind of its own.
TEST_F(UpdateListTest, EveryKindHasItsFolders) {
  const struct {
    const char* folder;
    K kind;
  } cases[] = {
      {"Config", K::cftUnknown},  {"Connections", K::cftConn},      {"Filters", K::cftFilter},
      {"Styles", K::cftStyle},    {"Themes", K::cftTheme},          {"FulltextDBs", K::cftFulltextDB},
      {"Recognizers", K::cftRecognizer},
  };
  for (const auto& c : cases) {
    // suffix is a std::string so that c.folder, a const char*, can be joined to it with +.
    for (const std::string suffix : {"", ".Volumes"}) {
      SCOPED_TRACE(std::string(c.folder) + suffix);
      TQXConfigCfgFileUpdateList list;
      ASSERT_TRUE(list.Parse(ListBody(EntryLine(c.folder + suffix + "\\f.abc", false, 1, 1))));
      EXPECT_EQ(list.Entries(c.kind).Count(), 1);
    }
  }
}

TEST_F(UpdateListTest, IndexOfFindsTheLaterDuplicateAndFoldsOnlyAToZ) {
  TQXConfigCfgFileUpdateList list;
  ASSERT_TRUE(list.Parse(ListBody(EntryLine("Styles\\Same.qxs", false, 1, 1) + "\n" +
                                  EntryLine("Styles\\same.QXS", false, 2, 2) + "\n" +
                                  EntryLine("Styles\\\xC3\x89t\xC3\xA9.qxs", false, 3, 3))));
  auto& styles = list.Entries(K::cftStyle);
  EXPECT_EQ(styles.Count(), 3);
  EXPECT_EQ(styles.IndexOf(u"SAME.qxs"), 1);
  EXPECT_EQ(styles.IndexOf(u"\u00C9t\u00E9.QXS"), 2);
  EXPECT_EQ(styles.IndexOf(u"\u00E9t\u00E9.qxs"), -1);  // É and é are not folded
  EXPECT_EQ(styles.IndexOf(u"missing.qxs"), -1);
  // The index follows renames.
  styles.ItemAt(0).SetFileName(u"Renamed.qxs");
  EXPECT_EQ(styles.IndexOf(u"renamed.qxs"), 0);
}

// A rename that changes only the letter case keeps the first spelling; a real rename is applied.
TEST_F(UpdateListTest, NameChangeOfLetterCaseAloneIsIgnored) {
  TQXConfigCfgFileUpdateEntry entry;
  entry.SetFileName(u"Style.qxs");
  entry.SetFileName(u"STYLE.QXS");
  EXPECT_EQ(entry.FileName(), u"Style.qxs");
  entry.SetFileName(u"Other.qxs");
  EXPECT_EQ(entry.FileName(), u"Other.qxs");
}

// Three entries of a kind at the given revisions, named a, b, c.
void Fill(TQXConfigCfgFileUpdateEntries& entries, std::initializer_list<std::pair<const char16_t*, int>> items) {
  // Adds one entry per pair, in order, setting only the name and revision, so Deleted and Omitted
  // keep their defaults.
  for (const auto& [name, revision] : items) {
    auto& entry = entries.Add();
    entry.SetFileName(name);
    entry.Revision = revision;
  }
}

// Omitting the same entry twice lowers ValidCount only once, from 3 to 2; deleting that omitted
// entry changes nothing, and Clear brings the count to 0.
TEST_F(UpdateListTest, ValidCountFollowsOmissionsAndRemovals) {
  TQXConfigCfgFileUpdateList list;
  Fill(list.Entries(K::cftStyle), {{u"a", 1}, {u"b", 2}, {u"c", 3}});
  EXPECT_EQ(list.ValidCount(), 3);
  list.Entries(K::cftStyle).ItemAt(1).SetOmitted(true);
  list.Entries(K::cftStyle).ItemAt(1).SetOmitted(true);
  EXPECT_EQ(list.ValidCount(), 2);
  list.Entries(K::cftStyle).Delete(1);  // an omitted entry was not counted
  EXPECT_EQ(list.ValidCount(), 2);
  list.Entries(K::cftStyle).Clear();
  EXPECT_EQ(list.ValidCount(), 0);
  EXPECT_TRUE(list.IsEmpty());
}

// Both queries give 0 on an empty list. With b at 9 omitted, the maximum falls to a's 5; the
// minimum, 2, comes from the filter entry c.
TEST_F(UpdateListTest, RevisionsOfEmptyAndFilledLists) {
  TQXConfigCfgFileUpdateList list;
  EXPECT_EQ(list.MaxRevision(), 0);
  EXPECT_EQ(list.MinRevision(), 0);
  Fill(list.Entries(K::cftStyle), {{u"a", 5}, {u"b", 9}});
  Fill(list.Entries(K::cftFilter), {{u"c", 2}});
  list.Entries(K::cftStyle).ItemAt(1).SetOmitted(true);
  EXPECT_EQ(list.MaxRevision(), 5);  // omitted entries do not count
  EXPECT_EQ(list.MinRevision(), 2);  // but they do here
}

// Exclude drops an active entry only when history holds the same name, folded for case, at the
// same revision in the same kind: a at 5 meets A at 5 and goes; B at 6 against b at 4 and c at 7
// against C at 8 stay, as does the filter a. ValidCount 3 counts B, c and that filter a.
TEST_F(UpdateListTest, ExcludeRemovesEntriesHeldAtTheSameRevision) {
  TQXConfigCfgFileUpdateList active, history;
  Fill(active.Entries(K::cftStyle), {{u"a", 5}, {u"B", 6}, {u"c", 7}});
  Fill(active.Entries(K::cftFilter), {{u"a", 5}});
  Fill(history.Entries(K::cftStyle), {{u"A", 5}, {u"b", 4}, {u"C", 8}});
  active.Exclude(history);
  const auto& styles = active.Entries(K::cftStyle);
  ASSERT_EQ(styles.Count(), 2);
  EXPECT_EQ(styles.ItemAt(0).FileName(), u"B");
  EXPECT_EQ(styles.ItemAt(1).FileName(), u"c");
  EXPECT_EQ(active.Entries(K::cftFilter).Count(), 1);  // other kind, not held
  EXPECT_EQ(active.ValidCount(), 3);
}

// The newest revision is 11, the highest among the active entries not omitted (10 and 11), since
// 12 and 15 are omitted. Every history entry not omitted in active takes 11. The one omitted in
// active keeps its history revision 2. The omitted new file is not added. Every omitted mark ends
// cleared, so all five entries count and the minimum is 2.
TEST_F(UpdateListTest, DeepMergeGivesEveryKeptEntryTheNewestRevision) {
  TQXConfigCfgFileUpdateList active, history;
  Fill(history.Entries(K::cftStyle), {{u"kept", 3}, {u"omitted", 2}, {u"untouched", 4}, {u"omittedbefore", 1}});
  history.Entries(K::cftStyle).ItemAt(3).SetOmitted(true);
  Fill(active.Entries(K::cftStyle), {{u"kept", 10}, {u"omitted", 12}, {u"new", 11}, {u"omittednew", 15}});
  active.Entries(K::cftStyle).ItemAt(1).SetOmitted(true);
  active.Entries(K::cftStyle).ItemAt(3).SetOmitted(true);
  history.Merge(active, true);
  auto& styles = history.Entries(K::cftStyle);
  ASSERT_EQ(styles.Count(), 5);  // the omitted new file is not added
  auto revisionOf = [&](const char16_t* name) { return styles.ItemAt(styles.IndexOf(name)).Revision; };
  EXPECT_EQ(revisionOf(u"kept"), 11);
  EXPECT_EQ(revisionOf(u"omitted"), 2);
  EXPECT_EQ(revisionOf(u"untouched"), 11);
  EXPECT_EQ(revisionOf(u"new"), 11);
  // A mark left in the history from before counts for nothing.
  EXPECT_EQ(revisionOf(u"omittedbefore"), 11);
  for (int i = 0; i < styles.Count(); ++i) EXPECT_FALSE(styles.ItemAt(i).Omitted());
  EXPECT_EQ(history.ValidCount(), 5);
  EXPECT_EQ(history.MinRevision(), 2);
}

TEST_F(UpdateListTest, MergedEntriesJoinTheNameIndexAsTheyAreAdded) {
  TQXConfigCfgFileUpdateList active, history;
  Fill(history.Entries(K::cftStyle), {{u"old", 1}});
  // Calling IndexOf before Merge builds the index, so the merge must keep an existing index up to
  // date.
  ASSERT_EQ(history.Entries(K::cftStyle).IndexOf(u"old"), 0);  // the index is in use
  // Enough names to outgrow the index several times, and one name twice in
  // other letter case, which must land on the entry added for it.
  constexpr int kNames = 500;
  for (int i = 0; i < kNames; ++i) {
    auto& entry = active.Entries(K::cftStyle).Add();
    entry.SetFileName(u"File" + Utf8ToWide(std::to_string(i)) + u".qxs");
    entry.Revision = 2;
  }
  // FILE7.QXS at revision 3 comes after File7.qxs at revision 2 in active, so the merged count of
  // 501 and index 8 (1 + 7) show it updated the entry added moments earlier instead of being
  // appended.
  Fill(active.Entries(K::cftStyle), {{u"FILE7.QXS", 3}});
  history.Merge(active, false);
  auto& styles = history.Entries(K::cftStyle);
  ASSERT_EQ(styles.Count(), 1 + kNames);
  EXPECT_EQ(styles.IndexOf(u"file7.qxs"), 8);
  EXPECT_EQ(styles.ItemAt(8).Revision, 3);
  for (int i = 0; i < kNames; ++i) ASSERT_EQ(styles.IndexOf(u"file" + Utf8ToWide(std::to_string(i)) + u".QXS"), 1 + i);
  EXPECT_EQ(styles.IndexOf(u"old"), 0);
}

// The shallow merge copies revisions without the deep rule: A at 9 replaces a at 0, b keeps 4, and
// c, although omitted in active, is appended at 8 with its omitted mark cleared.
TEST_F(UpdateListTest, ShallowMergeCopiesTheActiveEntries) {
  TQXConfigCfgFileUpdateList active, history;
  Fill(history.Entries(K::cftFilter), {{u"a", 3}, {u"b", 4}});
  Fill(active.Entries(K::cftFilter), {{u"A", 9}, {u"c", 8}});
  active.Entries(K::cftFilter).ItemAt(1).SetOmitted(true);
  history.Merge(active, false);
  const auto& filters = history.Entries(K::cftFilter);
  ASSERT_EQ(filters.Count(), 3);
  EXPECT_EQ(filters.ItemAt(0).Revision, 9);
  EXPECT_EQ(filters.ItemAt(1).Revision, 4);
  EXPECT_EQ(filters.ItemAt(2).Revision, 8);
  EXPECT_FALSE(filters.ItemAt(2).Omitted());
  EXPECT_EQ(history.ValidCount(), 3);
}

}  // namespace
}  // namespace corvela

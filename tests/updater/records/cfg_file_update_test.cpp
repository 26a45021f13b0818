/*
 * Exercises the saved state of config-file updates: TQXConfigCfgFileUpdate holds an active list
 * and a history list of per-kind entries plus LastRevision, saves them to CFUpdate.dat, and keeps
 * its logs in the file named at construction. Each test points XDG_DATA_HOME at a fresh temporary
 * folder and reads files back through DecodeData, so the expectations cover the exact stored text.
 * The later tests check AfterApply, which moves the active list into the history, and the
 * boot-trace lines written when the object is built and destroyed.
 */
#include "updater/records/cfg_file_update.h"

#include <gtest/gtest.h>

#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "tests/test_support.h"
#include "tests/updater/records/update_list_test_support.h"
#include "util/boot_trace.h"

namespace corvela {
namespace {

using K = TQXConfigFileType;

class UpdateStateTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so FDir exists before FData uses its path, and FKinds,
  // declared first, is torn down last; the Config folder is created before any state object saves.
  UpdateStateTest() : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()) {
    std::filesystem::create_directories(ConfigFolder());
  }
  // Releases the config manager singleton before the members go, so no manager outlives this
  // test's environment and temporary folder.
  ~UpdateStateTest() override { FreeConfigManager(); }

  std::filesystem::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }
  std::string Decoded(const char* name) const {
    // A file that does not decode yields the marker text, so a mismatch shows in the failure
    // message instead of an empty optional.
    return DecodeData(test::ReadBytes(ConfigFolder() / name)).value_or("<undecipherable>");
  }

  test::TKindsTable FKinds;
  test::TTempDir FDir;
  test::TScopedEnv FData;
};

TEST_F(UpdateStateTest, EmptyStateAndLogsHaveTheirExactText) {
  TQXConfigCfgFileUpdate state(u"CFUpdateDlLogs.dat");
  state.Save();
  state.Logs().Save();
  // Both lists of an empty state store the same two zero fields, so one string serves for
  // ActiveList and HistoryList.
  const std::string emptyList = "<Finished>0</Finished><NewRevision>0</NewRevision>";
  EXPECT_EQ(Decoded("CFUpdate.dat"),
            "<ConfigCfgFileUpdate PropFormat=\"node\"><TQXConfigCfgFileUpdate><ActiveList>" + emptyList +
                "</ActiveList><HistoryList>" + emptyList +
                "</HistoryList><LastRevision>0</LastRevision></TQXConfigCfgFileUpdate></ConfigCfgFileUpdate>\n");
  // Logs with no items are stored as a single self-closed root node.
  EXPECT_EQ(Decoded("CFUpdateDlLogs.dat"), "<ConfigCfgFileUpdateLogs PropFormat=\"node\"/>\n");
}

TEST_F(UpdateStateTest, StateAndLogsRoundTrip) {
  {
    // The writer lives in its own block, so it is destroyed before `loaded` reads the files back
    // from disk.
    TQXConfigCfgFileUpdate state(u"CFUpdateDlLogs.dat");
    auto& entry = state.ActiveList.Entries(K::cftStyle).Add();
    entry.SetFileName(u"APA.qxs");
    entry.SetPath(u"Styles.Volumes\\");
    entry.Revision = 12;
    // The all-ones hash, the Deleted flag and a path ending in a backslash each have to come back
    // unchanged.
    entry.Hash = 0xFFFFFFFF;
    entry.Deleted = true;
    state.ActiveList.Entries(K::cftFilter).Add().SetFileName(u"NoPath.qxf");
    state.ActiveList.SetFinished(true);
    state.LastRevision = 77;
    state.Save();
    auto& log = state.Logs().Add();
    log.Entries().Add().Message = u"line one\r\nwith a break";
    state.Logs().Save();
  }
  TQXConfigCfgFileUpdate loaded(u"CFUpdateDlLogs.dat");
  loaded.LoadAll();
  EXPECT_EQ(loaded.LastRevision, 77);
  EXPECT_TRUE(loaded.ActiveList.Finished());
  const auto& styles = loaded.ActiveList.Entries(K::cftStyle);
  ASSERT_EQ(styles.Count(), 1);
  EXPECT_EQ(styles.ItemAt(0).FileName(), u"APA.qxs");
  EXPECT_EQ(styles.ItemAt(0).Path(), u"Styles.Volumes\\");
  EXPECT_EQ(styles.ItemAt(0).Hash, 0xFFFFFFFFu);
  EXPECT_TRUE(styles.ItemAt(0).Deleted);
  // An entry stored without folder gets its kind's folder on loading.
  EXPECT_EQ(loaded.ActiveList.Entries(K::cftFilter).ItemAt(0).Path(), u"Filters\\");
  // ValidCount counts both entries, across the two kinds.
  EXPECT_EQ(loaded.ActiveList.ValidCount(), 2);
  ASSERT_EQ(loaded.Logs().Count(), 1);
  EXPECT_EQ(loaded.Logs().Items(0).Entries().ItemAt(0).Message, u"line one\r\nwith a break");
  // DateTime is set by the code under test, not here, and must come back within 1/24 of Now().
  EXPECT_NEAR(loaded.Logs().Items(0).DateTime, Now(), 1.0 / 24);
}

TEST_F(UpdateStateTest, TwentyFirstLogDropsTheOldest) {
  TQXConfigCfgFileUpdateLogsWrapper logs(u"CFUpdateDlLogs.dat");
  // Twenty-one logs named A to U: the cap of 20 drops A, leaving B first and U last.
  for (int i = 0; i < 21; ++i) logs.Add().Message = std::u16string(1, static_cast<char16_t>(u'A' + i));
  ASSERT_EQ(logs.Count(), 20);
  EXPECT_EQ(logs.Items(0).Message, u"B");
  EXPECT_EQ(logs.Items(19).Message, u"U");
}

TEST_F(UpdateStateTest, DamagedLogFileDoesNotStopLoadAll) {
  {
    // Saved with an empty logs name; the logs file is then written by the test with bytes that
    // cannot be decoded.
    TQXConfigCfgFileUpdate state(u"");
    state.LastRevision = 5;
    state.Save();
  }
  test::WriteBytes(ConfigFolder() / "CFUpdateDlLogs.dat", "damaged beyond repair");
  TQXConfigCfgFileUpdate state(u"CFUpdateDlLogs.dat");
  // LoadAll still loads the state (LastRevision 5), leaves the logs empty and does not rewrite the
  // damaged file.
  EXPECT_NO_THROW(state.LoadAll());
  EXPECT_EQ(state.LastRevision, 5);
  EXPECT_EQ(state.Logs().Count(), 0);
  EXPECT_EQ(test::ReadBytes(ConfigFolder() / "CFUpdateDlLogs.dat"), "damaged beyond repair");
}

TEST_F(UpdateStateTest, AfterApplyMergesIntoHistoryAndEmptiesTheActiveList) {
  TQXConfigCfgFileUpdate state(u"");
  auto add = [](TQXConfigCfgFileUpdateEntries& entries, const char16_t* name, int revision) -> auto& {
    auto& entry = entries.Add();
    entry.SetFileName(name);
    entry.Revision = revision;
    return entry;
  };
  // History before applying: omitted.qxs 3, other.qxs 8, unmentioned.qxm 6. Active: omitted.qxs 20
  // and skipped.qxf 30 marked omitted, other.qxs 15 and new.qxf 12.
  add(state.HistoryList.Entries(K::cftStyle), u"omitted.qxs", 3);
  add(state.HistoryList.Entries(K::cftStyle), u"other.qxs", 8);
  add(state.HistoryList.Entries(K::cftTheme), u"unmentioned.qxm", 6);
  add(state.ActiveList.Entries(K::cftStyle), u"omitted.qxs", 20).SetOmitted(true);
  add(state.ActiveList.Entries(K::cftStyle), u"other.qxs", 15);
  add(state.ActiveList.Entries(K::cftFilter), u"new.qxf", 12);
  add(state.ActiveList.Entries(K::cftFilter), u"skipped.qxf", 30).SetOmitted(true);
  state.ActiveList.SetFinished(true);

  state.AfterApply(false);
  auto revision = [&](K kind, const char16_t* name) {
    auto& entries = state.HistoryList.Entries(kind);
    const int at = entries.IndexOf(name);
    return at < 0 ? -1 : entries.ItemAt(at).Revision;
  };
  // In the expected numbers, omitted entries are not merged (omitted.qxs keeps 3, skipped.qxf
  // never appears); every other history entry, the unmentioned theme included, ends at 15, the
  // highest non-omitted active revision (15 over 12); LastRevision becomes 3, the lowest revision
  // left in history.
  EXPECT_EQ(revision(K::cftStyle, u"omitted.qxs"), 3);
  EXPECT_EQ(revision(K::cftStyle, u"other.qxs"), 15);
  EXPECT_EQ(revision(K::cftTheme, u"unmentioned.qxm"), 15);
  EXPECT_EQ(revision(K::cftFilter, u"new.qxf"), 15);
  EXPECT_EQ(revision(K::cftFilter, u"skipped.qxf"), -1);
  EXPECT_EQ(state.LastRevision, 3);
  // Applying also resets the active list: no entries, Finished cleared, NewRevision 0.
  EXPECT_TRUE(state.ActiveList.IsEmpty());
  EXPECT_FALSE(state.ActiveList.Finished());
  EXPECT_EQ(state.ActiveList.NewRevision(), 0);
  EXPECT_EQ(state.ActiveList.Entries(K::cftStyle).Count(), 0);
}

TEST_F(UpdateStateTest, IndividualApplyCopiesOnlyTheActiveEntries) {
  TQXConfigCfgFileUpdate state(u"");
  auto& old = state.HistoryList.Entries(K::cftStyle).Add();
  old.SetFileName(u"old.qxs");
  old.Revision = 4;
  auto& single = state.ActiveList.Entries(K::cftStyle).Add();
  single.SetFileName(u"single.qxs");
  single.Revision = 9;
  // With true, the active entry is appended with its own revision 9 and old.qxs keeps 4, so
  // nothing is raised to a common revision; LastRevision 4 is the lower of the two.
  state.AfterApply(true);
  EXPECT_EQ(state.HistoryList.Entries(K::cftStyle).ItemAt(0).Revision, 4);
  EXPECT_EQ(state.HistoryList.Entries(K::cftStyle).ItemAt(1).Revision, 9);
  EXPECT_EQ(state.LastRevision, 4);
}

TEST_F(UpdateStateTest, CreationAndDestructionAreTraced) {
  // The trace module runs around the object's whole life, so both lines land in BootStrap.log
  // under the data folder.
  StartBootTraceModule();
  { TQXConfigCfgFileUpdate state(u""); }
  StopBootTraceModule();
  const std::string log = test::ReadBytes(FDir.Path() / "data/Corvela/BootStrap.log");
  const size_t created = log.find("]: TQXConfigCfgFileUpdate.Create (");
  // The search text keeps the spelling the trace writes.
  const size_t destroyed = log.find("]: TQXConfigCfgFileUpdate.destory (");
  EXPECT_NE(created, std::string::npos);
  // npos is the largest size_t, so this check alone would pass with no destroy line; the check
  // below covers that case.
  EXPECT_LT(created, destroyed);
  EXPECT_NE(destroyed, std::string::npos);
}

}  // namespace
}  // namespace corvela

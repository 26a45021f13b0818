// The kinds' listings against real folders of configuration files in a
// temporary folder.
#include "configfiles/custom_config_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "configfiles/config_file_errors.h"
#include "configfiles/config_file_modules.h"
#include "tests/configfiles/config_kind_fixture.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using enum TQXConfigFileType;

// Each UTF-16 comparison goes through this so that gtest can print both sides.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Joins item names with commas in list order, so each test checks both membership and order in one
// string. An empty list gives empty text.
std::string Names(const TIndependentConfigList& list) {
  std::string names;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) names += ',';
    names += U8(list.Items(i).Name());
  }
  return names;
}

// Uses the same enciphered flag the tests pass when writing. EXPECT_TRUE records a failed read
// without stopping the test.
std::string Decoded(const std::u16string& path) {
  std::u16string text;
  EXPECT_TRUE(ReadTextFile(path, text, true));
  return U8(text);
}

class CustomConfigListTest : public test::ConfigKindTest {};

TEST_F(CustomConfigListTest, EachPlaceListsItsOwnFolderAndKeepsItsIndexThere) {
  // rfind(prefix, 0) == 0 is a starts-with test: the system list's index lies under the data
  // folder the fixture set up.
  EXPECT_EQ(U8(TQXCustomConfigList::InstanceSys().DefaultFileName()).rfind((FDir / "data").string(), 0), 0u);
  for (const bool isUser : {false, true}) {
    SCOPED_TRACE(isUser ? "user" : "system");
    // "b" is written before "A", so the "A,b" result shows the listing does not follow creation
    // order.
    PutFile(cftUnknown, isUser, u"b", u"Bee");
    PutFile(cftUnknown, isUser, u"A", u"Ay");
    TQXCustomConfigList list(isUser);
    EXPECT_EQ(U8(list.DefaultFileName()), U8(Folder(cftUnknown, isUser) + u"index.dat"));
    list.Load();
    EXPECT_EQ(Names(list), "A,b");
    // Load writes the index as [Item] sections with CRLF line ends and a blank line after each
    // item, in the same order as the list.
    EXPECT_EQ(Decoded(list.DefaultFileName()),
              "[Item]\r\nDateCreated=2024-05-06\r\nDateModified=2024-05-06 07:08:09\r\nName=A\r\nTitle=Ay\r\n"
              "Version=200\r\n\r\n[Item]\r\nDateCreated=2024-05-06\r\nDateModified=2024-05-06 07:08:09\r\nName=b\r\n"
              "Title=Bee\r\nVersion=200\r\n\r\n");

    // From now on the index answers, not the folder.
    fs::remove(U8(Folder(cftUnknown, isUser) + u"A" + CfgFileInfoMatrices(cftUnknown).FileExt()));
    TQXCustomConfigList again(isUser);
    again.Load();
    EXPECT_EQ(Names(again), "A,b");
    again.RefreshCache();
    EXPECT_EQ(Names(again), "b");

    // Nor does an index outlive the kind's last file.
    fs::remove(U8(Folder(cftUnknown, isUser) + u"b" + CfgFileInfoMatrices(cftUnknown).FileExt()));
    again.RefreshCache();
    EXPECT_EQ(again.Count(), 0);
    EXPECT_FALSE(fs::exists(U8(list.DefaultFileName())));
  }
}

TEST_F(CustomConfigListTest, AFolderWithoutFilesOfTheKindLeavesNoIndex) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Files;
  };
  // "." creates the folder without a file. The third case puts a QXConfigFile root inside files
  // whose extensions are not this kind's, so they are not listed.
  const TCase cases[] = {
      {"no folder", {}},
      {"empty folder", {"."}},
      {"other kinds only", {"APA.qxs", "notes.txt"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The data folder is wiped each round, so a folder made by an earlier case cannot carry over.
    fs::remove_all(FDir / "data");
    const fs::path folder = U8(Folder(cftUnknown, false));
    for (const std::string& file : c.Files) {
      fs::create_directories(folder);
      if (file != ".") test::WriteBytes(folder / file, "<QXConfigFile><Desc Title=\"x\"/></QXConfigFile>");
    }
    TQXCustomConfigList list(false);
    list.Load();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(fs::exists(folder / "index.dat"));
  }

  // The next load looks again.
  PutFile(cftUnknown, false, u"Late", u"Late");
  TQXCustomConfigList list(false);
  list.Load();
  EXPECT_EQ(Names(list), "Late");
}

// Names match case-insensitively: "shared" finds both "Shared" (system) and "SHARED" (user), and
// the system copy is the one returned.
TEST_F(CustomConfigListTest, SystemFilesWinOverUserFilesOfTheSameName) {
  PutFile(cftUnknown, false, u"Shared", u"system");
  PutFile(cftUnknown, true, u"SHARED", u"user");
  PutFile(cftUnknown, true, u"Own", u"user");
  struct TCase {
    const char16_t* Name;
    const char* Title;
  };
  for (const TCase c : {TCase{u"shared", "system"}, TCase{u"own", "user"}, TCase{u"none", ""}}) {
    SCOPED_TRACE(U8(c.Name));
    const TQXCustomConfigItem* item = TQXCustomConfigList::FindByNameAll(c.Name);
    // A null result becomes an empty title, so "none" expects "".
    EXPECT_EQ(item ? U8(item->Title()) : "", c.Title);
  }
  EXPECT_EQ(TQXCustomConfigList::FindByNameAll(u"shared")->Owner(), &TQXCustomConfigList::InstanceSys());
}

// InstanceSys and InstanceUser are separate cached objects, and InstanceData returns the same
// object for the same kind.
TEST_F(CustomConfigListTest, CachedListsLiveUntilTheModuleEnds) {
  PutFile(cftUnknown, false, u"First", u"First");
  StartCfgFileClassesModule();
  TQXCustomConfigList& sys = TQXCustomConfigList::InstanceSys();
  EXPECT_EQ(&TQXCustomConfigList::InstanceSys(), &sys);
  EXPECT_NE(&TQXCustomConfigList::InstanceUser(), &sys);
  EXPECT_TRUE(TQXCustomConfigList::InstanceUser().IsUser());
  EXPECT_FALSE(sys.IsUser());
  EXPECT_EQ(&TQXCustomConfigList::InstanceData(cftUnknown), &TQXCustomConfigList::InstanceData(cftUnknown));

  // The index is removed and a file added, but the cached system list still shows only "First"
  // until the module restarts.
  fs::remove(U8(sys.DefaultFileName()));
  PutFile(cftUnknown, false, u"Second", u"Second");
  EXPECT_EQ(Names(TQXCustomConfigList::InstanceSys()), "First") << "cached";

  StopCfgFileClassesModule();
  StartCfgFileClassesModule();
  // After the restart there is no index, so the folder is scanned and both files are listed.
  EXPECT_EQ(Names(TQXCustomConfigList::InstanceSys()), "First,Second");
  StopCfgFileClassesModule();
}

TEST_F(CustomConfigListTest, AListThatFailsToLoadIsNotCachedAndTheNextCallTriesAgain) {
  PutFile(cftUnknown, false, u"Kept", u"Kept");
  const std::u16string index = Folder(cftUnknown, false) + u"index.dat";
  ASSERT_TRUE(WriteTextFile(index, u"<Damaged", true));
  // A damaged index makes InstanceSys throw and caches nothing. Once the index is removed, the
  // next call scans the folder.
  EXPECT_THROW(TQXCustomConfigList::InstanceSys(), EQXConfigFile);

  fs::remove(U8(index));
  EXPECT_EQ(Names(TQXCustomConfigList::InstanceSys()), "Kept");
}

TEST_F(CustomConfigListTest, TheSystemListFollowsUpdatesOfItsIndex) {
  PutFile(cftUnknown, false, u"Old", u"Old");
  TQXCustomConfigList& sys = TQXCustomConfigList::InstanceSys();
  PutFile(cftUnknown, false, u"New", u"New");
  TQXCustomConfigList writer(false);
  writer.RefreshCache();
  // A separate, uncached list rewrites the index. Its write time is pushed five seconds ahead so
  // it is clearly newer than the one the cached list recorded, and the observer pass reloads that
  // list.
  fs::last_write_time(U8(sys.DefaultFileName()), fs::file_time_type::clock::now() + std::chrono::seconds(5));

  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(Names(sys), "New,Old");
}

TEST_F(CustomConfigListTest, UsageIsReadAndWrittenThroughTheKindsUsageData) {
  PutFile(cftUnknown, true, u"APA", u"APA");
  TQXCustomConfigItem& item = *TQXCustomConfigList::InstanceUser().FindByName(u"APA");
  TQXCustomConfigListData& data = TQXCustomConfigList::InstanceData(cftUnknown);
  EXPECT_FALSE(item.Favorite());
  // Reading Favorite adds no entry to the usage data. Only a setter does, and it marks the data
  // dirty.
  EXPECT_EQ(data.Count(), 0) << "reading creates nothing";

  item.SetFavorite(true);
  EXPECT_TRUE(item.Favorite());
  EXPECT_EQ(data.Count(), 1);
  EXPECT_TRUE(data.IsDirty());
  data.Save();
  // Save writes the usage data to user.dat under the kind's data file names, recording only the
  // favorite flag that was set.
  EXPECT_EQ(Decoded(CfgFileInfoMatrices(cftUnknown).FileNameData(u"user.dat")),
            "<QXConfigData><Item Name=\"APA\" Favorite=\"1\"/></QXConfigData>\n");

  // An item that belongs to no list has nowhere to keep usage: its setters change nothing and its
  // getters return defaults.
  TQXCustomConfigItem loose;
  loose.SetName(u"APA");
  loose.SetPinned(true);
  loose.SetUsedCount(4);
  EXPECT_FALSE(loose.Pinned() || loose.Favorite());
  EXPECT_EQ(loose.UsedCount(), 0);
  // The loose item shares the name "APA", but its pin did not reach the listed item.
  EXPECT_FALSE(item.Pinned()) << "an item without a list reaches no usage data";
}

// Pinned items move to the front in their original order (pinning D and B gives B,D,A,C), and the
// unpinned items follow in their order.
TEST_F(CustomConfigListTest, PinnedItemsMoveToTheFrontInTheirOrder) {
  struct TCase {
    std::vector<const char16_t*> Names;
    std::vector<const char16_t*> Pinned;
    const char* Sorted;
  };
  const TCase cases[] = {
      {{u"A", u"B", u"C", u"D"}, {u"A", u"C"}, "A,C,B,D"},
      {{u"A", u"B", u"C", u"D"}, {u"D", u"B"}, "B,D,A,C"},
      {{u"A", u"B", u"C", u"D"}, {}, "A,B,C,D"},
      {{u"A", u"B"}, {u"A", u"B"}, "A,B"},
      {{u"A"}, {u"A"}, "A"},
      {{}, {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sorted);
    // Freeing the cached instances keeps pins set on same-named items in an earlier case from
    // carrying into this one.
    TQXCustomConfigList::FreeInstances();
    TQXCustomConfigList list(true);
    for (const char16_t* name : c.Names) {
      auto item = list.New();
      item->SetName(name);
      list.Add(std::move(item));
    }
    for (const char16_t* name : c.Pinned) list.FindByName(name)->SetPinned(true);
    list.SortPinnedFirst();
    EXPECT_EQ(Names(list), c.Sorted);
    // FindByName still returns each item by its own name after the reorder, so the name lookup
    // follows the new positions.
    for (const char16_t* name : c.Names) EXPECT_EQ(U8(list.FindByName(name)->Name()), U8(name)) << "index follows";
  }
}

}  // namespace
}  // namespace corvela

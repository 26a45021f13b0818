// Module announcements between real processes, over a runtime folder of the
// test's own into which the tests plant links, FIFOs and folders.
#include "platform/module_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/test_support.h"

namespace corvela::platform {
namespace {

namespace fs = std::filesystem;

using test::TAnnouncerProcess;

// Fixture pointing XDG_RUNTIME_DIR at a "run" folder inside a temporary folder, so announcements
// land in run/corvela-modules there.
class ModuleRegistryTest : public ::testing::Test {
 protected:
  ModuleRegistryTest() { fs::create_directory(Runtime()); }

  fs::path Runtime() const { return FDir / "run"; }
  fs::path Folder() const { return Runtime() / "corvela-modules"; }
  // Announces and lets go at once, which makes the folder.
  static void MakeFolder() { ASSERT_TRUE(TModuleAnnouncement(u"other").Announced()); }
  // What a query answers, run in a child so that a query that blocks shows.
  static std::string QueryInChild(const std::u16string& name) {
    return test::InChild([&] { return IsModuleAnnounced(name); });
  }

  test::TTempDir FDir;
  // FDir is declared first, so its path exists when FRuntime is built; the run folder itself is
  // created later, in the constructor body.
  test::TScopedEnv FRuntime{"XDG_RUNTIME_DIR", (FDir / "run").string()};
};

// Lookups ignore ASCII case but reject a name with a letter missing, and the registry folder is
// made 0700.
TEST_F(ModuleRegistryTest, ANameIsAnnouncedWhileItsObjectLives) {
  EXPECT_FALSE(IsModuleAnnounced(u"Corvela_Module_Styles"));
  {
    const TModuleAnnouncement announcement(u"Corvela_Module_Styles");
    ASSERT_TRUE(announcement.Announced());
    EXPECT_TRUE(IsModuleAnnounced(u"Corvela_Module_Styles"));
    EXPECT_TRUE(IsModuleAnnounced(u"CORVELA_MODULE_STYLES"));
    EXPECT_FALSE(IsModuleAnnounced(u"Corvela_Module_Style"));
    EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::mask, fs::perms::owner_all);
  }
  EXPECT_FALSE(IsModuleAnnounced(u"Corvela_Module_Styles"));
  EXPECT_TRUE(fs::is_empty(Folder())) << "the last announcer removes its entry";
}

TEST_F(ModuleRegistryTest, WithoutARuntimeFolderTheUserDataFolderServes) {
  // A relative runtime path is not used; the registry falls back to XDG_DATA_HOME and keeps the
  // entry there as a regular file.
  const test::TScopedEnv noRuntime("XDG_RUNTIME_DIR", "relative");
  const test::TScopedEnv data("XDG_DATA_HOME", (FDir / "data").string());
  const TModuleAnnouncement announcement(u"module");
  ASSERT_TRUE(announcement.Announced());
  EXPECT_TRUE(IsModuleAnnounced(u"module"));
  EXPECT_TRUE(fs::is_regular_file(FDir / "data/corvela-modules/module"));
}

// A second holder of the same name comes and goes without ending the child's announcement. Once
// the child is killed, the name reads as free, and a new announcer takes its entry.
TEST_F(ModuleRegistryTest, AnAnnouncementEndsWithItsProcessHoweverItEnds) {
  TAnnouncerProcess child(u"Corvela_Module_Editor");
  ASSERT_TRUE(child.Announced());
  EXPECT_TRUE(IsModuleAnnounced(u"Corvela_Module_Editor"));
  {
    const TModuleAnnouncement ours(u"Corvela_Module_Editor");
    ASSERT_TRUE(ours.Announced());
  }
  EXPECT_TRUE(IsModuleAnnounced(u"Corvela_Module_Editor")) << "the child still announces it";

  child.Kill();
  EXPECT_FALSE(IsModuleAnnounced(u"Corvela_Module_Editor"));
  const TModuleAnnouncement again(u"Corvela_Module_Editor");
  EXPECT_TRUE(again.Announced()) << "the dead process's entry is taken over";
  EXPECT_TRUE(IsModuleAnnounced(u"Corvela_Module_Editor"));
}

// Each name must land as a single regular file directly in the folder and stay apart from a
// look-alike; unlike ASCII letters, Ä and ä name different entries.
TEST_F(ModuleRegistryTest, NamesStayInsideTheFolderAndApart) {
  struct TCase {
    const char16_t* Name;
    const char16_t* Other;
  };
  const TCase cases[] = {
      {u"a/b", u"a_b"},   {u"..", u"."},
      {u"x.y", u"x%2Ey"}, {u"../../escape", u"escape"},
      {u"a\\b", u"a/b"},  {u"\u00c4rger", u"\u00e4rger"},
  };
  for (const TCase& c : cases) {
    // Units prints code units, so names outside ASCII trace readably.
    SCOPED_TRACE(testing::PrintToString(test::Units(c.Name)));
    const TModuleAnnouncement announcement(c.Name);
    ASSERT_TRUE(announcement.Announced());
    EXPECT_TRUE(IsModuleAnnounced(c.Name));
    EXPECT_FALSE(IsModuleAnnounced(c.Other));
    for (const auto& entry : fs::directory_iterator(Folder())) EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  }
  // The run folder holds nothing but the registry folder, so no name placed anything beside it.
  for (const auto& entry : fs::directory_iterator(Runtime())) EXPECT_EQ(entry.path(), Folder());
  // Empty names and names of 300 units are refused both when announcing and when asking.
  for (const std::u16string& refused : {std::u16string(), std::u16string(300, u'm')}) {
    EXPECT_FALSE(TModuleAnnouncement(refused).Announced());
    EXPECT_FALSE(IsModuleAnnounced(refused));
  }
}

// With a FIFO, a link to a held entry, or a folder at a name, the query answers false without
// hanging, an announcement replaces the entry, and nothing is left when it ends.
TEST_F(ModuleRegistryTest, WhatIsPlantedAtANameNeitherBlocksNorCountsAndIsReplaced) {
  // The folder must exist before anything can be planted in it.
  MakeFolder();
  const TAnnouncerProcess held(u"real");
  ASSERT_TRUE(held.Announced());
  struct TCase {
    const char* Name;
    std::function<void(const fs::path& entry)> Plant;
  };
  const TCase cases[] = {
      {"FIFO", [](const fs::path& entry) { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }},
      {"link to an announced entry", [this](const fs::path& entry) { fs::create_symlink(Folder() / "real", entry); }},
      {"folder", [](const fs::path& entry) { fs::create_directory(entry); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Plant(Folder() / "planted");
    EXPECT_EQ(QueryInChild(u"planted"), "false");
    {
      const TModuleAnnouncement announcement(u"planted");
      EXPECT_TRUE(announcement.Announced());
      EXPECT_TRUE(IsModuleAnnounced(u"planted"));
    }
    // symlink_status checks the entry itself, so a leftover link is caught even while its target
    // exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() / "planted")));
    EXPECT_TRUE(IsModuleAnnounced(u"real")) << "a link's target is left alone";
  }
}

// A link in place of the registry folder makes announcing fail. A folder of the user's own that is
// open to all is closed to 0700 and used, but once reopened its entries no longer count.
TEST_F(ModuleRegistryTest, AFolderThatIsNotPrivateIsNotTrusted) {
  struct TCase {
    const char* Name;
    std::function<void(const fs::path& folder)> Plant;
    bool Announces;
  };
  const TCase cases[] = {
      {"link to a folder",
       [this](const fs::path& folder) {
         fs::create_directory(FDir / "elsewhere");
         fs::create_directory_symlink(FDir / "elsewhere", folder);
       },
       false},
      {"folder open to all",
       [](const fs::path& folder) {
         fs::create_directory(folder);
         fs::permissions(folder, fs::perms::all);
       },
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // remove_all removes a link itself, not the folder it points to, and clears what the previous
    // case planted.
    fs::remove_all(Folder());
    c.Plant(Folder());
    TAnnouncerProcess child(u"module");
    EXPECT_EQ(child.Announced(), c.Announces);
    EXPECT_EQ(IsModuleAnnounced(u"module"), c.Announces);
    if (!c.Announces) continue;
    EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::mask, fs::perms::owner_all) << "closed by the announcer";
    // The child still holds its announcement; only the folder's mode changed.
    fs::permissions(Folder(), fs::perms::all);
    EXPECT_FALSE(IsModuleAnnounced(u"module")) << "others could have planted the entry";
  }
}

}  // namespace
}  // namespace corvela::platform

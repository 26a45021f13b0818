#include "persistence/config_manager.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace corvela {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class ConfigManagerTest : public ::testing::Test {
 protected:
  TConfigManager FManager;
  test::TTempDir FDir;
};

TEST_F(ConfigManagerTest, BacksUpOnlyTheTwoSettingsFilesByExactName) {
  const struct {
    const char* name;
    bool backedUp;
  } cases[] = {
      {"SysConfig.dat", true},      {"UserConfig.dat", true},  {"CFUpdate.dat", false},
      {"sysconfig.dat", false},     {"USERCONFIG.DAT", false}, {"SysConfig.dat.old", false},
      {"MySysConfig.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(FDir.Path() / c.name, std::string("content of ") + c.name);
    FManager.BackupConfig(FDir.File(c.name));
    const auto backup = FDir.Path() / (std::string(c.name) + ".bak");
    ASSERT_EQ(std::filesystem::exists(backup), c.backedUp);
    if (c.backedUp) {
      EXPECT_EQ(ReadBytes(backup), std::string("content of ") + c.name);
    }
  }
}

TEST_F(ConfigManagerTest, BackupReplacesAnOlderBackupAndIgnoresAMissingFile) {
  WriteBytes(FDir.Path() / "UserConfig.dat.bak", "old backup");
  WriteBytes(FDir.Path() / "UserConfig.dat", "new");
  FManager.BackupConfig(FDir.File("UserConfig.dat"));
  EXPECT_EQ(ReadBytes(FDir.Path() / "UserConfig.dat.bak"), "new");
  FManager.BackupConfig(FDir.File("missing/SysConfig.dat"));  // silent
}

TEST_F(ConfigManagerTest, RestoreWithoutBackupAnswersTrueOnceThenFalse) {
  const std::u16string file = FDir.File("UserConfig.dat");
  WriteBytes(FDir.Path() / "UserConfig.dat", "as it was");
  EXPECT_TRUE(FManager.RestoreConfig(file));
  EXPECT_FALSE(FManager.RestoreConfig(file));
  EXPECT_EQ(ReadBytes(FDir.Path() / "UserConfig.dat"), "as it was");
}

TEST_F(ConfigManagerTest, RestoreCopiesTheBackupOnceEvenWhenTheFileBreaksAgain) {
  const std::u16string file = FDir.File("SysConfig.dat");
  WriteBytes(FDir.Path() / "SysConfig.dat.bak", "good");
  WriteBytes(FDir.Path() / "SysConfig.dat", "broken");
  EXPECT_TRUE(FManager.RestoreConfig(file));
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), "good");
  WriteBytes(FDir.Path() / "SysConfig.dat", "broken again");
  EXPECT_FALSE(FManager.RestoreConfig(file));
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), "broken again");
}

TEST_F(ConfigManagerTest, FailedCopyAnswersFalseAndRecordsNothing) {
  // The backup is there but the destination is a folder, so the copy fails.
  const std::u16string file = FDir.File("SysConfig.dat");
  std::filesystem::create_directory(FDir.Path() / "SysConfig.dat");
  WriteBytes(FDir.Path() / "SysConfig.dat.bak", "good");
  EXPECT_FALSE(FManager.RestoreConfig(file));
  EXPECT_FALSE(FManager.IsRestored(file));
}

TEST_F(ConfigManagerTest, PathsAreRecordedAsExactText) {
  const std::u16string file = FDir.File("SysConfig.dat");
  const std::u16string otherSpelling = FDir.File("./SysConfig.dat");
  FManager.MarkRestored(file);
  EXPECT_TRUE(FManager.IsRestored(file));
  EXPECT_FALSE(FManager.IsRestored(otherSpelling));
  EXPECT_TRUE(FManager.RestoreConfig(otherSpelling));
  EXPECT_FALSE(FManager.RestoreConfig(otherSpelling));
}

}  // namespace
}  // namespace corvela

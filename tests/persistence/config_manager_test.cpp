/*
 * Tests the backup and restore of settings files by TConfigManager in a temporary folder.
 * BackupConfig copies a file to name.bak, but only for the two settings file names and only when
 * the file holds a readable settings document. RestoreConfig copies name.bak over the file and
 * keeps the replaced bytes as name.broken. It also records each path it has handled, so a second
 * call for the same path text answers false. The shared kDamaged table is used for both backup and
 * restore.
 */
#include "persistence/config_manager.h"

#include <gtest/gtest.h>

#include "persistence/data_cipher.h"
#include "tests/test_support.h"

namespace corvela {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// A stored settings document holding `value`.
std::string Settings(const std::string& value) {
  // The text is enciphered as stored files are, so the manager sees a well-formed document. The
  // value placed in LangCode lets each file's bytes differ.
  return EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>" + value + "</LangCode></TQXConfigSys></QXSys>\n");
}

class ConfigManagerTest : public ::testing::Test {
 protected:
  TConfigManager FManager;
  test::TTempDir FDir;
};

// The names must match exactly, letter case included. Every case writes valid settings, so the
// name alone decides.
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
    WriteBytes(FDir.Path() / c.name, Settings(c.name));
    FManager.BackupConfig(FDir.File(c.name));
    const auto backup = FDir.Path() / (std::string(c.name) + ".bak");
    // ASSERT stops the loop at the first wrong case, since later checks would read a missing
    // backup.
    ASSERT_EQ(std::filesystem::exists(backup), c.backedUp);
    if (c.backedUp) {
      EXPECT_EQ(ReadBytes(backup), Settings(c.name));
    }
  }
}

TEST_F(ConfigManagerTest, BackupReplacesAnOlderBackupAndIgnoresAMissingFile) {
  WriteBytes(FDir.Path() / "UserConfig.dat.bak", Settings("old"));
  WriteBytes(FDir.Path() / "UserConfig.dat", Settings("new"));
  FManager.BackupConfig(FDir.File("UserConfig.dat"));
  EXPECT_EQ(ReadBytes(FDir.Path() / "UserConfig.dat.bak"), Settings("new"));
  // A path whose folder does not exist must pass without an exception.
  FManager.BackupConfig(FDir.File("missing/SysConfig.dat"));  // silent
}

// Neither a backup nor a restore ever puts a damaged file over a good one.
const struct {
  const char* Label;
  std::string Stored;
} kDamaged[] = {
    {"empty", ""},
    {"not enciphered", "a damaged settings file of 35 bytes"},
    {"no XML", EncodeData("plain words")},
    {"cut short", EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>cut")},
    {"no settings element", EncodeData("<QXSys PropFormat=\"node\"/>\n")},
};

// Each damaged form is tried against a good backup, which must keep its bytes every time.
TEST_F(ConfigManagerTest, DamagedFileNeverReplacesTheBackup) {
  for (const auto& c : kDamaged) {
    SCOPED_TRACE(c.Label);
    WriteBytes(FDir.Path() / "UserConfig.dat.bak", Settings("good"));
    WriteBytes(FDir.Path() / "UserConfig.dat", c.Stored);
    FManager.BackupConfig(FDir.File("UserConfig.dat"));
    EXPECT_EQ(ReadBytes(FDir.Path() / "UserConfig.dat.bak"), Settings("good"));
  }
}

TEST_F(ConfigManagerTest, DamagedBackupIsNotRestoredAndTheFileKeepsItsBytes) {
  for (const auto& c : kDamaged) {
    SCOPED_TRACE(c.Label);
    // Each case gets a fresh manager, since a manager that has already handled the path answers
    // false.
    TConfigManager manager;
    const std::string damaged = "a damaged settings file of 35 bytes";
    WriteBytes(FDir.Path() / "SysConfig.dat", damaged);
    WriteBytes(FDir.Path() / "SysConfig.dat.bak", c.Stored);
    // As without a backup: the caller's retry meets the file as it was.
    EXPECT_TRUE(manager.RestoreConfig(FDir.File("SysConfig.dat")));
    EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), damaged);
    EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat.bak"), c.Stored);
    // An unusable backup copies nothing, so there are no replaced bytes to keep.
    EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "SysConfig.dat.broken"));
    EXPECT_FALSE(manager.RestoreConfig(FDir.File("SysConfig.dat")));
  }
}

// The bytes just replaced overwrite an older .broken copy, and the backup itself stays as it was.
TEST_F(ConfigManagerTest, RestoreKeepsTheReplacedBytesBesideTheFile) {
  const std::string damaged = "a damaged settings file of 35 bytes";
  WriteBytes(FDir.Path() / "SysConfig.dat", damaged);
  WriteBytes(FDir.Path() / "SysConfig.dat.broken", "an older damaged file");
  WriteBytes(FDir.Path() / "SysConfig.dat.bak", Settings("good"));
  EXPECT_TRUE(FManager.RestoreConfig(FDir.File("SysConfig.dat")));
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), Settings("good"));
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat.broken"), damaged);
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat.bak"), Settings("good"));
}

// An empty or absent file has nothing worth keeping, so no .broken copy is written, yet it still
// takes the backup's bytes.
TEST_F(ConfigManagerTest, EmptyOrMissingFileIsRestoredWithoutBrokenCopy) {
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "empty file" : "missing file");
    TConfigManager manager;
    // Removing the file first makes the missing-file round start clean, and the round after it
    // writes an empty file.
    std::filesystem::remove(FDir.Path() / "UserConfig.dat");
    if (present) WriteBytes(FDir.Path() / "UserConfig.dat", "");
    WriteBytes(FDir.Path() / "UserConfig.dat.bak", Settings("good"));
    EXPECT_TRUE(manager.RestoreConfig(FDir.File("UserConfig.dat")));
    EXPECT_EQ(ReadBytes(FDir.Path() / "UserConfig.dat"), Settings("good"));
    EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "UserConfig.dat.broken"));
  }
}

TEST_F(ConfigManagerTest, FailedWriteAnswersFalseAndRecordsNothing) {
  // A folder where the file should be: the backup cannot take its place.
  std::filesystem::create_directory(FDir.Path() / "SysConfig.dat");
  WriteBytes(FDir.Path() / "SysConfig.dat.bak", Settings("good"));
  // A failed copy answers false and leaves the path unrecorded, so IsRestored stays false.
  EXPECT_FALSE(FManager.RestoreConfig(FDir.File("SysConfig.dat")));
  EXPECT_FALSE(FManager.IsRestored(FDir.File("SysConfig.dat")));
  EXPECT_TRUE(std::filesystem::is_directory(FDir.Path() / "SysConfig.dat"));
}

// With no backup, the first call still answers true without touching the file, and the second call
// answers false.
TEST_F(ConfigManagerTest, RestoreWithoutBackupAnswersTrueOnceThenFalse) {
  const std::u16string file = FDir.File("UserConfig.dat");
  WriteBytes(FDir.Path() / "UserConfig.dat", "as it was");
  EXPECT_TRUE(FManager.RestoreConfig(file));
  EXPECT_FALSE(FManager.RestoreConfig(file));
  EXPECT_EQ(ReadBytes(FDir.Path() / "UserConfig.dat"), "as it was");
}

// A path is restored at most once per manager: after the first copy, a new break is left in place
// and the call answers false.
TEST_F(ConfigManagerTest, RestoreCopiesTheBackupOnceEvenWhenTheFileBreaksAgain) {
  const std::u16string file = FDir.File("SysConfig.dat");
  WriteBytes(FDir.Path() / "SysConfig.dat.bak", Settings("good"));
  WriteBytes(FDir.Path() / "SysConfig.dat", "broken");
  EXPECT_TRUE(FManager.RestoreConfig(file));
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), Settings("good"));
  WriteBytes(FDir.Path() / "SysConfig.dat", "broken again");
  EXPECT_FALSE(FManager.RestoreConfig(file));
  EXPECT_EQ(ReadBytes(FDir.Path() / "SysConfig.dat"), "broken again");
}

// Paths are compared as text, not as files. MarkRestored records the path without copying
// anything, and "./SysConfig.dat" names the same file but is a new entry, so its first restore
// answers true.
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

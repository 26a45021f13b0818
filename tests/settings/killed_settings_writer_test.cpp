// Settings writers killed with SIGKILL at random moments while they save and
// load back, one kind of settings file after another.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "persistence/data_cipher.h"
#include "tests/killed_runs.h"
#include "tests/test_support.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

// GetParam() trials for each kind.
class KilledSettingsWriterTest : public ::testing::TestWithParam<int> {
 protected:
  test::TProcessResult Writer(const std::string& kind, const fs::path& file, const std::string& version,
                              const std::vector<std::string>& launcher = {}) const {
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {(test::BinFolder() / "settings_writer").string(), kind, file.string(), version});
    return test::RunProcess(argv, {"XDG_DATA_HOME=" + (FDir.Path() / "data").string()});
  }
  // The deciphered bytes of the file, or a note why there are none.
  static std::string Content(const fs::path& file) {
    return DecodeData(test::ReadBytes(file)).value_or("<does not decipher>");
  }

  test::TTempDir FDir;
};

TEST_P(KilledSettingsWriterTest, FileHoldsOldOrNewContentAndItsBackupIsNeverDamaged) {
  const struct {
    const char* kind;
    const char* file;
  } writers[] = {
      {"system", "SysConfig.dat"}, {"user", "UserConfig.dat"},       {"proxy", "Proxy.dat"},
      {"usage", "user.dat"},       {"metadata", "FieldDefsSys.dat"},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.kind);
    // The two versions the writer alternates between, each written once.
    std::set<std::string> versions;
    double seconds = 0;
    for (const char* version : {"0", "1"}) {
      const fs::path file = FDir.Path() / writer.kind / version / writer.file;
      fs::create_directories(file.parent_path());
      seconds += test::SecondsOf([&] { ASSERT_EQ(Writer(writer.kind, file, version).ExitCode, 0); });
      versions.insert(Content(file));
    }
    ASSERT_EQ(versions.size(), 2u);

    // Kills from the start of the program to some dozens of saves in.
    test::TKillMoments moments(2 * seconds);
    const fs::path file = FDir.Path() / writer.kind / "killed" / writer.file;
    fs::create_directories(file.parent_path());
    for (int trial = 0; trial < GetParam() && !HasFailure(); ++trial) {
      const std::string after = moments.Next();
      SCOPED_TRACE("killed after " + after + " s");
      const auto run = Writer(writer.kind, file, "loop", test::KilledAfter(after));
      ASSERT_EQ(run.ExitCode, 128 + 9) << run.Err;
      for (const fs::path& written : {file, fs::path(file.string() + ".bak")}) {
        if (!fs::exists(written)) continue;
        EXPECT_TRUE(versions.contains(Content(written))) << written << ": " << Content(written);
      }
      // No load took a half-written file for a damaged one.
      EXPECT_FALSE(fs::exists(file.string() + ".broken"));
    }
  }
}

// A few trials in every build; the many, once, in the pass of the crash tests.
INSTANTIATE_TEST_SUITE_P(Quick, KilledSettingsWriterTest, ::testing::Values(4));
INSTANTIATE_TEST_SUITE_P(Crash, KilledSettingsWriterTest, ::testing::Values(40));

}  // namespace
}  // namespace corvela

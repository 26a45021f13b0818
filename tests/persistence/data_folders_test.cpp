/*
 * Tests where the program puts its user data, config and documents folders, and when it counts as
 * a portable install. Most tests copy the qxdat binary into a temporary program folder and run its
 * "folders" command under an environment they choose, then read back its "name: value" lines. The
 * program file, and the Roaming folder checked beside it, are therefore those of the copy. The
 * last test calls the folder functions in-process, with variables set through test::TScopedEnv.
 */
#include "persistence/data_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Runs a copy of qxdat placed in `programFolder` and returns what its
// "folders" command reports, by name.
std::map<std::string, std::string> FoldersOf(const std::filesystem::path& programFolder,
                                             const std::vector<std::string>& env) {
  // The program folder may already exist, and the copy overwrites an earlier one, so one test can
  // call this several times with the same folder.
  std::filesystem::create_directories(programFolder);
  const auto program = programFolder / "qxdat";
  std::filesystem::copy_file(test::BinFolder() / "qxdat", program, std::filesystem::copy_options::overwrite_existing);
  const test::TProcessResult result = test::RunProcess({program.string(), "folders"}, env);
  // A failed run is reported here, but parsing still goes on, so lookups into the map then give
  // empty strings rather than crashing.
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  std::map<std::string, std::string> folders;
  std::istringstream lines(result.Out);
  for (std::string line; std::getline(lines, line);) {
    // The split is at the first ": ", so a value that itself holds ": " stays whole; lines without
    // one are skipped.
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) folders[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return folders;
}

class DataFoldersTest : public ::testing::Test {
 protected:
  std::string Sub(const std::string& name) const { return (FDir.Path() / name).string(); }
  test::TTempDir FDir;
};

TEST_F(DataFoldersTest, XdgFoldersHoldTheProductFolders) {
  // XDG_DOCUMENTS_DIR ends in a slash, and the expected documents path still has a single
  // separator before the product folder.
  auto folders = FoldersOf(FDir.Path() / "prog",
                           {"HOME=" + Sub("home"), "XDG_DATA_HOME=" + Sub("data"), "XDG_DOCUMENTS_DIR=" + Sub("docs/")});
  EXPECT_EQ(folders["program file"], Sub("prog/qxdat"));
  EXPECT_EQ(folders["portable"], "no");
  EXPECT_EQ(folders["user data"], Sub("data/Corvela/"));
  EXPECT_EQ(folders["config"], Sub("data/Corvela/Config/"));
  EXPECT_EQ(folders["documents"], Sub("docs/Corvela/"));
  // The special folders are created on demand; the product folders are not.
  EXPECT_TRUE(std::filesystem::is_directory(FDir.Path() / "data"));
  EXPECT_TRUE(std::filesystem::is_directory(FDir.Path() / "docs"));
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "data/Corvela"));
}

TEST_F(DataFoldersTest, HomeFoldersWhenXdgIsUnsetOrRelative) {
  // The first run covers the unset case and the second a relative data value and an empty
  // documents value; each must fall back to the folders below HOME.
  for (const std::vector<std::string>& xdg :
       {std::vector<std::string>{"XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"},
        std::vector<std::string>{"XDG_DATA_HOME=relative/data", "XDG_DOCUMENTS_DIR="}}) {
    SCOPED_TRACE(xdg[0]);
    std::vector<std::string> env = xdg;
    env.push_back("HOME=" + Sub("home"));
    auto folders = FoldersOf(FDir.Path() / "prog", env);
    EXPECT_EQ(folders["user data"], Sub("home/.local/share/Corvela/"));
    EXPECT_EQ(folders["documents"], Sub("home/Documents/Corvela/"));
  }
}

TEST_F(DataFoldersTest, RoamingFolderBesideTheProgramMakesThePortableInstall) {
  // A Roaming directory beside the binary moves the user data, config and documents below it. The
  // XDG data folder must then never be created.
  std::filesystem::create_directories(FDir.Path() / "prog/Roaming");
  auto folders = FoldersOf(FDir.Path() / "prog", {"HOME=" + Sub("home"), "XDG_DATA_HOME=" + Sub("data")});
  EXPECT_EQ(folders["portable"], "yes");
  EXPECT_EQ(folders["user data"], Sub("prog/Roaming/AppData/"));
  EXPECT_EQ(folders["config"], Sub("prog/Roaming/AppData/Config/"));
  EXPECT_EQ(folders["documents"], Sub("prog/Roaming/Documents/"));
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "data"));
}

TEST_F(DataFoldersTest, RoamingFileIsNoPortableInstall) {
  std::filesystem::create_directories(FDir.Path() / "prog");
  // Roaming is an empty regular file here, not a folder; only a directory switches to the portable
  // install.
  test::WriteBytes(FDir.Path() / "prog/Roaming", "");
  auto folders = FoldersOf(FDir.Path() / "prog", {"XDG_DATA_HOME=" + Sub("data")});
  EXPECT_EQ(folders["portable"], "no");
  EXPECT_EQ(folders["user data"], Sub("data/Corvela/"));
}

TEST(DataFolders, NamesAndPaths) {
  test::TTempDir dir;
  test::TScopedEnv data("XDG_DATA_HOME", dir.Path().string() + "/data");
  test::TScopedEnv docs("XDG_DOCUMENTS_DIR", dir.Path().string() + "/docs/");
  EXPECT_EQ(GetConfigFilePath(u"SysConfig.dat"), dir.File("data/Corvela/Config/SysConfig.dat"));
  EXPECT_EQ(GetDocumentsPath(), dir.File("docs"));
  // GetDocumentsPath gives the XDG documents folder itself, without the product folder, and does
  // not create it.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "docs"));
  EXPECT_EQ(GetFileNameWithoutExt(u"/opt/corvela/CfgUpdater.exe"), u"CfgUpdater");
  // The dot in a folder name is not taken as the start of an extension.
  EXPECT_EQ(GetFileNameWithoutExt(u"/opt/corvela.d/CfgUpdater"), u"CfgUpdater");
  // The program folder ends in a separator, so joining it with the test binary's name must give
  // the full program file name.
  EXPECT_EQ(GetProgramFolder() + u"persistence_tests", GetProgramFileName());
}

}  // namespace
}  // namespace corvela

/*
 * Tests the file helpers against a temporary folder: existence and deletion of regular files,
 * copying with overwrite control and file mode, long and deep paths, long-path prefixes, creation
 * of folder chains, and a file's local last-write time. Paths are passed as UTF-16 text built from
 * the temporary folder.
 */
#include "persistence/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "persistence/file_errors.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class FileOpsTest : public ::testing::Test {
 protected:
  test::TTempDir FDir;
};

TEST_F(FileOpsTest, FileExistsOnlyForFiles) {
  WriteBytes(FDir.Path() / "file", "x");
  std::filesystem::create_directory(FDir.Path() / "folder");
  // The link points at a regular file and counts as one, while a path below a regular file gives
  // false rather than an error.
  std::filesystem::create_symlink(FDir.Path() / "file", FDir.Path() / "link");
  EXPECT_TRUE(FileExists(FDir.File("file")));
  EXPECT_TRUE(FileExists(FDir.File("link")));
  EXPECT_FALSE(FileExists(FDir.File("folder")));
  EXPECT_FALSE(FileExists(FDir.File("missing")));
  EXPECT_FALSE(FileExists(FDir.File("file/below-a-file")));
  EXPECT_FALSE(FileExists(u""));
}

TEST_F(FileOpsTest, DeleteFileRemovesFilesOnly) {
  WriteBytes(FDir.Path() / "file", "x");
  std::filesystem::create_directory(FDir.Path() / "folder");
  EXPECT_TRUE(DeleteFile(FDir.File("file")));
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "file"));
  // A second delete of the same file returns false. A folder is never removed.
  EXPECT_FALSE(DeleteFile(FDir.File("file")));
  EXPECT_FALSE(DeleteFile(FDir.File("folder")));
  EXPECT_TRUE(std::filesystem::exists(FDir.Path() / "folder"));
}

TEST_F(FileOpsTest, CopyHonoursOverwriteAndKeepsTheMode) {
  WriteBytes(FDir.Path() / "src", "new content");
  // The source gets mode 0700, which the fresh copy must carry over.
  std::filesystem::permissions(FDir.Path() / "src", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write |
                                                        std::filesystem::perms::owner_exec);
  WriteBytes(FDir.Path() / "dst", "old");
  // Without overwrite an existing destination is refused, keeping its old content.
  EXPECT_FALSE(CopyFileLong(FDir.File("src"), FDir.File("dst"), false));
  EXPECT_EQ(ReadBytes(FDir.Path() / "dst"), "old");
  EXPECT_TRUE(CopyFileLong(FDir.File("src"), FDir.File("dst"), true));
  EXPECT_EQ(ReadBytes(FDir.Path() / "dst"), "new content");
  EXPECT_TRUE(CopyFileLong(FDir.File("src"), FDir.File("fresh"), false));
  EXPECT_EQ(std::filesystem::status(FDir.Path() / "fresh").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // A missing source returns false and creates no destination.
  EXPECT_FALSE(CopyFileLong(FDir.File("missing"), FDir.File("other"), true));
  EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "other"));
  // Nothing but the three files: no temporary copies left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path()), {}), 3);
}

TEST_F(FileOpsTest, CopyFromAFifoOrDeviceFailsWithoutBlocking) {
  // A FIFO with no writer and the endless /dev/zero must both be refused, leaving no copy. The
  // call goes through test::InChild, whose result comes back as the text "false".
  ASSERT_EQ(::mkfifo((FDir.Path() / "pipe").c_str(), 0600), 0);
  for (const std::u16string& source : {FDir.File("pipe"), std::u16string(u"/dev/zero")}) {
    EXPECT_EQ(test::InChild([&] { return CopyFileLong(source, FDir.File("copy"), true); }), "false");
    EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "copy"));
  }
}

TEST_F(FileOpsTest, CopyWorksForDeepLongPaths) {
  std::filesystem::path deep = FDir.Path();
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  std::filesystem::create_directories(deep);
  WriteBytes(FDir.Path() / "src", "long");
  const std::u16string destination = NativeToWide((deep / "copy.dat").string());
  ASSERT_GE(destination.size(), 300u);
  EXPECT_TRUE(CopyFileLong(FDir.File("src"), destination, false));
  EXPECT_EQ(ReadBytes(deep / "copy.dat"), "long");
}

TEST(ToLongPath, AddsTheRightPrefix) {
  const struct {
    const char16_t* path;
    const char16_t* longPath;
  } cases[] = {
      {u"C:\\Program Files\\Corvela\\x.dat", u"\\\\?\\C:\\Program Files\\Corvela\\x.dat"},
      {u"\\\\server\\share\\file.dat", u"\\\\?\\UNC\\server\\share\\file.dat"},
      {u"\\\\?\\C:\\already", u"\\\\?\\C:\\already"},
      {u"\\\\?\\UNC\\server\\share", u"\\\\?\\UNC\\server\\share"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToLongPath(c.path), c.longPath);
}

TEST_F(FileOpsTest, ForceDirectoriesCreatesTheWholeChain) {
  // Trailing and doubled separators are accepted, an existing chain still returns true, and so
  // does the root.
  const struct {
    const char* folder;
    const char* created;
  } cases[] = {
      {"a/b/c", "a/b/c"},
      {"d/e/", "d/e"},
      {"a/b/c", "a/b/c"},  // existing
      {"a/b/x//", "a/b/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_TRUE(ForceDirectories(FDir.File(c.folder)));
    EXPECT_TRUE(std::filesystem::is_directory(FDir.Path() / c.created));
  }
  EXPECT_TRUE(ForceDirectories(u"/"));
}

TEST_F(FileOpsTest, ForceDirectoriesFailsWhereAFileStandsInTheWay) {
  WriteBytes(FDir.Path() / "file", "x");
  // A regular file in the way gives false, both for itself and below it, and the file is left
  // intact.
  EXPECT_FALSE(ForceDirectories(FDir.File("file")));
  EXPECT_FALSE(ForceDirectories(FDir.File("file/below")));
  EXPECT_TRUE(std::filesystem::is_regular_file(FDir.Path() / "file"));
}

TEST(ForceDirectories, EmptyTextRaises) {
  try {
    // Empty text raises EDirectoryError instead of returning false.
    ForceDirectories(u"");
    FAIL() << "no error raised";
  } catch (const EDirectoryError& error) {
    EXPECT_EQ(error.Message(), u"Unable to create directory");
  }
}

TEST_F(FileOpsTest, RelativeFolderIsCreatedBelowTheWorkingFolder) {
  const auto saved = std::filesystem::current_path();
  // The working folder is restored before the checks, so a failed check still leaves later tests
  // in the original folder.
  std::filesystem::current_path(FDir.Path());
  const bool created = ForceDirectories(u"ab");
  std::filesystem::current_path(saved);
  EXPECT_TRUE(created);
  EXPECT_TRUE(std::filesystem::is_directory(FDir.Path() / "ab"));
}

TEST_F(FileOpsTest, FileDateTimeIsLocalLastWriteTime) {
  EXPECT_FALSE(GetFileDateTime(FDir.File("missing")).has_value());
  WriteBytes(FDir.Path() / "file", "x");
  const auto written = GetFileDateTime(FDir.File("file"));
  ASSERT_TRUE(written.has_value());
  // Times are in days: 5.0 / 86400 is five seconds. Moving the file back one hour must lower the
  // value by 1.0 / 24, within one second.
  EXPECT_NEAR(*written, Now(), 5.0 / 86400);
  // An hour back on the clock shows as an hour earlier.
  const auto mtime = std::filesystem::last_write_time(FDir.Path() / "file");
  std::filesystem::last_write_time(FDir.Path() / "file", mtime - std::chrono::hours(1));
  EXPECT_NEAR(*GetFileDateTime(FDir.File("file")), *written - 1.0 / 24, 1.0 / 86400);
}

}  // namespace
}  // namespace corvela

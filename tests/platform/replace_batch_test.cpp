// Files replaced together through a work folder, in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "tests/test_support.h"

namespace corvela::platform {
namespace {

namespace fs = std::filesystem;

// Fixture with a "work" folder for the batch's staged files and a "files" folder for their
// targets; Work() ends with a slash.
class ReplaceBatchTest : public ::testing::Test {
 protected:
  ReplaceBatchTest() {
    fs::create_directory(FDir / "work");
    fs::create_directory(FDir / "files");
  }

  std::u16string File(const std::string& name) const { return FDir.File("files/" + name); }
  std::u16string Work() const { return FDir.File("work/"); }
  bool WorkIsEmpty() const { return fs::is_empty(FDir / "work"); }
  std::string Read(const std::string& name) const { return test::ReadBytes(FDir / "files" / name); }

  test::TTempDir FDir;
};

// Before Commit no target changes. After it, the later Add for a path wins, a discarded path is
// never written, and a link at a path becomes a 0600 file, while "old", its target, holds only
// what was added for it.
TEST_F(ReplaceBatchTest, NothingChangesBeforeTheCommitAndEverythingAfterIt) {
  test::WriteBytes(FDir / "files/old", "old content");
  fs::create_symlink("old", FDir / "files/link");
  {
    TReplaceBatch batch(Work());
    ASSERT_TRUE(batch.Add(File("new"), "first"));
    ASSERT_TRUE(batch.Add(File("old"), "replaced"));
    ASSERT_TRUE(batch.Add(File("new"), "second"));  // the later bytes win
    ASSERT_TRUE(batch.Add(File("dropped"), "never"));
    ASSERT_TRUE(batch.Add(File("link"), "instead of the link"));
    batch.Discard(File("dropped"));
    EXPECT_EQ(Read("old"), "old content");
    EXPECT_FALSE(fs::exists(FDir / "files/new"));

    ASSERT_TRUE(batch.Commit());
    EXPECT_TRUE(batch.Commit()) << "an empty batch commits";
  }
  EXPECT_EQ(Read("new"), "second");
  EXPECT_EQ(Read("old"), "replaced");
  EXPECT_FALSE(fs::exists(FDir / "files/dropped"));
  // What stood at a path is replaced, never followed.
  EXPECT_FALSE(fs::is_symlink(FDir / "files/link"));
  EXPECT_EQ(Read("link"), "instead of the link");
  struct stat info;
  ASSERT_EQ(::stat((FDir / "files/new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(WorkIsEmpty());
}

TEST_F(ReplaceBatchTest, AnUncommittedBatchLeavesNothingBehind) {
  {
    TReplaceBatch batch(Work());
    ASSERT_TRUE(batch.Add(File("a"), "a"));
    // Add stages into the work folder at once, and destroying the batch without Commit removes
    // what was staged.
    EXPECT_FALSE(WorkIsEmpty());
  }
  EXPECT_TRUE(WorkIsEmpty());
  EXPECT_FALSE(fs::exists(FDir / "files/a"));
}

// Renames follow Add order and stop at the first failure: the first file is in place, the third
// never lands, FailedPath names the second, and the staged rest is removed.
TEST_F(ReplaceBatchTest, AFailedRenameNamesItsFileAndDropsTheRest) {
  TReplaceBatch batch(Work());
  ASSERT_TRUE(batch.Add(File("first"), "1"));
  ASSERT_TRUE(batch.Add(FDir.File("missing-folder/second"), "2"));
  ASSERT_TRUE(batch.Add(File("third"), "3"));
  EXPECT_FALSE(batch.Commit());
  EXPECT_EQ(batch.FailedPath(), FDir.File("missing-folder/second"));
  EXPECT_EQ(Read("first"), "1");
  EXPECT_FALSE(fs::exists(FDir / "files/third"));
  EXPECT_TRUE(WorkIsEmpty());
}

// With a work folder that does not exist, Add fails and stages nothing, so Commit has nothing to
// do and succeeds.
TEST_F(ReplaceBatchTest, AWorkFolderThatCannotBeUsedFailsTheAdd) {
  TReplaceBatch batch(FDir.File("no-such-folder/"));
  EXPECT_FALSE(batch.Add(File("a"), "a"));
  EXPECT_TRUE(batch.Commit());
  EXPECT_FALSE(fs::exists(FDir / "files/a"));
}

}  // namespace
}  // namespace corvela::platform

// The primitives for folders that only the user may reach, against folders
// and files planted by the user and, through setpriv, by another user.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "tests/test_support.h"

namespace corvela::platform {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test a temporary folder with a "shared" folder that the test's user and,
// when FOther is set, a second user can both write into.
class PrivateFilesTest : public ::testing::Test {
 protected:
  PrivateFilesTest() {
    // Group and others get only execute, so the second user can pass through to shared but cannot
    // list or change the temporary folder itself.
    fs::permissions(FDir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    Reset();
  }

  // An empty shared folder like /tmp, which the other user can reach.
  void Reset() const {
    fs::remove_all(Shared());
    fs::create_directory(Shared());
    // Mode 1777, as on /tmp: anyone may create entries, and the sticky bit stops users from
    // removing each other's.
    fs::permissions(Shared(), fs::perms::all | fs::perms::sticky_bit);
  }

  fs::path Shared() const { return FDir.Path() / "shared"; }
  std::u16string At(const std::string& name) const { return FDir.File("shared/" + name); }
  // symlink_status reports a link itself rather than its target, and the mask keeps every
  // permission bit, special ones included.
  static fs::perms Mode(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }

  // Runs a shell script in the shared folder, as another user when asked.
  void Plant(const std::string& script, bool asOther) const {
    const std::vector<std::string> command{"/bin/sh", "-c", "cd '" + Shared().string() + "' && " + script};
    const auto result = test::RunProcess(asOther ? test::AsUser(*FOther, command) : command);
    // An ASSERT in a helper returns only from the helper, so a failed plant marks the test failed
    // but the test goes on.
    ASSERT_EQ(result.ExitCode, 0) << script << "\n" << result.Err;
  }

  test::TTempDir FDir;
  const std::optional<uid_t> FOther = test::OtherUserId();
};

// One table row: the script planted in shared, the result expected from MakePrivateFolder on
// shared/f, and a check of what that call left behind.
struct TFolderCase {
  const char* name;
  const char* plant;
  TPrivateFolder result;
  std::function<void(const fs::path& shared)> check;
};

TEST_F(PrivateFilesTest, FoldersOfTheUsersOwnAreMadePrivateAndNothingElseIsUsed) {
  // Only the missing folder and the user's own folder come out pfReady. A link is refused even
  // when it points to the user's own folder, which keeps 0755, and a dangling link's target is not
  // created.
  const TFolderCase cases[] = {
      {"missing", "true", TPrivateFolder::pfReady,
       [](const fs::path& shared) { EXPECT_EQ(Mode(shared / "f"), fs::perms::owner_all); }},
      {"own folder readable by all", "mkdir -m 755 f", TPrivateFolder::pfReady,
       [](const fs::path& shared) { EXPECT_EQ(Mode(shared / "f"), fs::perms::owner_all); }},
      {"link to a folder of the user's own", "mkdir -m 755 real && ln -s real f", TPrivateFolder::pfNotAFolder,
       [](const fs::path& shared) {
         EXPECT_TRUE(fs::is_symlink(shared / "f"));
         EXPECT_EQ(Mode(shared / "real"), fs::perms(0755));
       }},
      {"dangling link", "ln -s nowhere f", TPrivateFolder::pfNotAFolder,
       [](const fs::path& shared) { EXPECT_FALSE(fs::exists(shared / "nowhere")); }},
      {"file", "echo x > f", TPrivateFolder::pfNotAFolder,
       [](const fs::path& shared) { EXPECT_TRUE(fs::is_regular_file(shared / "f")); }},
      {"FIFO", "mkfifo f", TPrivateFolder::pfNotAFolder, [](const fs::path&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Plant(c.plant, false);
    EXPECT_EQ(MakePrivateFolder(At("f")), c.result);
    c.check(Shared());
  }
}

// The second user's folder and link come out pfForeign and keep 0777, whereas a link of the user's
// own gave pfNotAFolder.
TEST_F(PrivateFilesTest, AnotherUsersFolderOrLinkIsLeftAlone) {
  if (!FOther) GTEST_SKIP() << "needs root and setpriv to act as another user";
  const TFolderCase cases[] = {
      {"folder open to all", "mkdir -m 777 f", TPrivateFolder::pfForeign,
       [](const fs::path& shared) { EXPECT_EQ(Mode(shared / "f"), fs::perms::all); }},
      {"link", "mkdir -m 777 theirs && ln -s theirs f", TPrivateFolder::pfForeign,
       [](const fs::path& shared) { EXPECT_EQ(Mode(shared / "theirs"), fs::perms::all); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Plant(c.plant, true);
    EXPECT_EQ(MakePrivateFolder(At("f")), c.result);
    c.check(Shared());
  }
}

// Closing the user's own 0777 folder to 0700 keeps the user's file, removes the second user's file
// and link, and leaves their folder in place.
TEST_F(PrivateFilesTest, FolderLeftOpenLosesWhatOtherUsersPutThere) {
  if (!FOther) GTEST_SKIP() << "needs root and setpriv to act as another user";
  Plant("mkdir -m 777 f && echo mine > f/mine.qxs", false);
  Plant("echo evil > f/planted.qxs && ln -s /etc/passwd f/link.qxs && mkdir f/theirs", true);
  EXPECT_EQ(MakePrivateFolder(At("f/")), TPrivateFolder::pfReady);
  EXPECT_EQ(Mode(Shared() / "f"), fs::perms::owner_all);
  EXPECT_EQ(test::ReadBytes(Shared() / "f/mine.qxs"), "mine\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Shared() / "f/planted.qxs")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Shared() / "f/link.qxs")));
  // Their folder stays; whoever uses it refuses it as foreign.
  EXPECT_EQ(MakePrivateFolder(At("f/theirs")), TPrivateFolder::pfForeign);
  std::string bytes;
  // Planted in shared itself, as f is now 0700. Another user's file is refused unread and counts
  // as ekOther.
  Plant("printf theirs > theirs.qxs", true);
  EXPECT_EQ(ReadOwnFile(At("theirs.qxs"), bytes), TReadStatus::rsRefused);
  EXPECT_EQ(EntryKind(At("theirs.qxs")), TEntryKind::ekOther);
}

TEST_F(PrivateFilesTest, OwnFilesAreReadAndEverythingElseIsRefusedUnread) {
  const struct {
    const char* name;
    const char* plant;
    TReadStatus status;
    TEntryKind kind;
  } cases[] = {
      {"file of the user's own", "printf content > f", TReadStatus::rsRead, TEntryKind::ekOwnFile},
      {"missing", "true", TReadStatus::rsMissing, TEntryKind::ekMissing},
      {"link to a file of the user's own", "printf content > real && ln -s real f", TReadStatus::rsRefused,
       TEntryKind::ekOther},
      {"FIFO without a writer", "mkfifo f", TReadStatus::rsRefused, TEntryKind::ekOther},
      {"folder", "mkdir f", TReadStatus::rsRefused, TEntryKind::ekOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Plant(c.plant, false);
    std::string bytes;
    // Opening a FIFO for reading waits for a writer, so the FIFO case would hang here if
    // ReadOwnFile opened it that way.
    EXPECT_EQ(ReadOwnFile(At("f"), bytes), c.status);
    if (c.status == TReadStatus::rsRead) {
      EXPECT_EQ(bytes, "content");
    }
    EXPECT_EQ(EntryKind(At("f")), c.kind);
  }
}

// Every byte, whether the file ends at, before or past a read's bounds.
TEST(Files, ReadsTakeEveryByteUpToTheirBounds) {
  const test::TTempDir dir;
  // Sizes at and beside 4096 and 65536 make the file end exactly at, one short of, and one past a
  // block of either size.
  for (const size_t size : {0, 1, 4095, 4096, 4097, 65536, 65537, 70000, 200000}) {
    SCOPED_TRACE(size);
    std::string content;
    // 23 divides neither block size, so a misplaced block shows up; byte 4096 is 'a' + 4096 % 23 =
    // 'c'.
    for (size_t i = 0; i < size; ++i) content += static_cast<char>('a' + i % 23);
    test::WriteBytes(dir / "f", content);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir.File("f"), bytes));
    EXPECT_EQ(bytes, content);
    // substr clamps at the end, so a bound past the file expects all of it. bytes still holds the
    // previous read, so an exact match shows that each read replaces it.
    for (const size_t maxBytes : {size_t{0}, size_t{1}, size / 2, size, size + 1, size + 5000}) {
      ASSERT_TRUE(ReadFilePrefix(dir.File("f"), maxBytes, bytes));
      EXPECT_EQ(bytes, content.substr(0, maxBytes));
    }
  }
}

// Files whose size the system does not know ahead: all that they give.
TEST(Files, FileOfUnknownSizeIsReadToItsEnd) {
  std::string bytes;
  // Files in /proc report size 0 in stat, so a read that went by that size would return nothing
  // here.
  ASSERT_TRUE(ReadWholeFile(u"/proc/self/maps", bytes));
  EXPECT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.back(), '\n');
  ASSERT_TRUE(ReadFilePrefix(u"/proc/self/maps", 10, bytes));
  EXPECT_EQ(bytes.size(), 10u);
}

}  // namespace
}  // namespace corvela::platform

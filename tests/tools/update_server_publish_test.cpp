// CfgUpdateServer publish, run as a real process over real folders.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/tools/update_server_process.h"
#include "updater/records/update_hash.h"

namespace corvela {
namespace {

// Formats a hash as the journal writes it: eight upper-case hex digits, zero-padded, so 0x1A2B
// becomes "00001A2B". Nine characters leave room for the terminating NUL.
std::string HashText(const std::string& content) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", CfgFileUpdateHash(content));
  return text;
}

class UpdateServerPublishTest : public ::testing::Test {
 protected:
  test::TProcessResult Publish(const std::map<std::string, std::string>& files) {
    // WriteTree replaces the whole tree, so `files` is the complete state for each publish.
    // Anything left out shows up as deleted.
    test::WriteTree(Tree(), files);
    return test::RunUpdateServer({"publish", Repo().string(), Tree().string()});
  }
  std::filesystem::path Repo() const { return FDir.Path() / "repo"; }
  std::filesystem::path Tree() const { return FDir.Path() / "tree"; }
  std::string Journal() const { return test::ReadBytes(Repo() / "journal"); }
  std::string Stored(const std::string& name) const { return test::ReadBytes(Repo() / "files" / name); }

  test::TTempDir FDir;
};

TEST_F(UpdateServerPublishTest, EachRunRecordsAddedChangedAndDeletedFiles) {
  auto first =
      Publish({{"Styles/APA.qxs", "apa 1"}, {"Filters/Tagged.qxf", "tagged"}, {"Config/SysConfig.dat", "sys"}});
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  // The lines are ordered by path, not by kind of change, and are followed by a summary with the
  // counts and the new revision number.
  EXPECT_EQ(first.Out,
            "added   Config/SysConfig.dat\n"
            "added   Filters/Tagged.qxf\n"
            "added   Styles/APA.qxs\n"
            "revision 1 published: 3 added, 0 changed, 0 deleted\n");

  auto second = Publish({{"Styles/APA.qxs", "apa 2"}, {"Config/SysConfig.dat", "sys"}, {"Themes/Slate.qxm", "slate"}});
  ASSERT_EQ(second.ExitCode, 0) << second.Err;
  // Filters/Tagged.qxf is missing from the second map, so it is deleted. Config/SysConfig.dat
  // keeps its content and gets no line at all.
  EXPECT_EQ(second.Out,
            "deleted Filters/Tagged.qxf\n"
            "changed Styles/APA.qxs\n"
            "added   Themes/Slate.qxm\n"
            "revision 2 published: 1 added, 1 changed, 1 deleted\n");

  // A deleted file that comes back is added again.
  auto third = Publish({{"Styles/APA.qxs", "apa 2"}, {"Config/SysConfig.dat", "sys"}, {"Filters/Tagged.qxf", "new"}});
  ASSERT_EQ(third.ExitCode, 0) << third.Err;
  EXPECT_EQ(third.Out,
            "added   Filters/Tagged.qxf\n"
            "deleted Themes/Slate.qxm\n"
            "revision 3 published: 1 added, 0 changed, 1 deleted\n");

  // After the header, each journal line holds the revision, "+" with the content hash or "x" with
  // 00000000 for a deletion, and the path with forward slashes. Only files that changed in a
  // revision get a line.
  EXPECT_EQ(Journal(),
            "CfgUpdateServer journal 1\n"
            "1 + " +
                HashText("sys") +
                " Config/SysConfig.dat\n"
                "1 + " +
                HashText("tagged") +
                " Filters/Tagged.qxf\n"
                "1 + " +
                HashText("apa 1") +
                " Styles/APA.qxs\n"
                "2 x 00000000 Filters/Tagged.qxf\n"
                "2 + " +
                HashText("apa 2") +
                " Styles/APA.qxs\n"
                "2 + " +
                HashText("slate") +
                " Themes/Slate.qxm\n"
                "3 + " +
                HashText("new") +
                " Filters/Tagged.qxf\n"
                "3 x 00000000 Themes/Slate.qxm\n");
  // Every revision's content stays.
  EXPECT_EQ(Stored("Styles/APA.qxs.r1"), "apa 1");
  EXPECT_EQ(Stored("Styles/APA.qxs.r2"), "apa 2");
  EXPECT_EQ(Stored("Filters/Tagged.qxf.r3"), "new");
  // APA.qxs did not change in revision 3, so no .r3 copy is stored. A copy exists only for
  // revisions in which the file changed.
  EXPECT_FALSE(std::filesystem::exists(Repo() / "files/Styles/APA.qxs.r3"));
}

TEST_F(UpdateServerPublishTest, AnUnchangedTreeRecordsNoRevision) {
  const std::map<std::string, std::string> tree{{"Styles.Volumes/House.qxs", "house"}, {"Recognizers/DOI.qxr", "doi"}};
  ASSERT_EQ(Publish(tree).ExitCode, 0);
  const std::string journal = Journal();
  auto again = Publish(tree);
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  // Publishing an identical tree creates no revision 2 and leaves the journal byte for byte as
  // before.
  EXPECT_EQ(again.Out, "nothing changed; the newest revision stays 1\n");
  EXPECT_EQ(Journal(), journal);
}

TEST_F(UpdateServerPublishTest, AnEmptyTreeStartsAnEmptyRepository) {
  auto result = Publish({});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  // Even an empty tree creates the repository, holding only the journal header, at revision 0.
  EXPECT_EQ(result.Out, "nothing changed; the newest revision stays 0\n");
  EXPECT_EQ(Journal(), "CfgUpdateServer journal 1\n");
}

TEST_F(UpdateServerPublishTest, TreesWithEntriesThatDoNotBelongAreRefused) {
  const struct {
    std::string path;   // the offending entry, written beside good files
    std::string shown;  // what the message says about it
  } cases[] = {
      {"README.txt", "README.txt is not a kind folder"},
      {"Pictures/a.png", "Pictures is not a kind folder"},
      {"styles/a.qxs", "styles is not a kind folder"},
      {"Styles/sub/a.qxs", "Styles/sub is not a file"},
      {"Styles/APA", "APA has no three-character extension"},
      {"Styles/APA.qxsx", "APA.qxsx has no three-character extension"},
      {"Styles/APA.qx", "APA.qx has no three-character extension"},
      {"Styles/CON.qxs", "CON.qxs is not a plain file name"},
      {"Styles/a:b.qxs", "a:b.qxs is not a plain file name"},
      {"Styles/a\"b.qxs", "a\"b.qxs is not a plain file name"},
      {"Styles/a\\b.qxs", "a\\b.qxs is not a plain file name"},
      {"Styles/a\nb.qxs", "b.qxs is not a plain file name"},
      {"Styles/a.qx ", "a.qx  is not a plain file name"},
      {"Styles/\xff.qxs", "is not valid UTF-8"},
      {"Filters/tagged.qxf", "tagged.qxf clashes with Tagged.qxf: names may not differ in letter case only"},
      {"Config/SYSCONFIG_en.dat", "SysConfig.dat clashes with SYSCONFIG_en.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case starts without a repository. A refused tree must leave none behind and print
    // nothing on standard output.
    std::filesystem::remove_all(Repo());
    // Filters/Tagged.qxf and Config/SysConfig.dat give the clash cases a partner. For example,
    // tagged.qxf clashes with Tagged.qxf, and SYSCONFIG_en.dat clashes with SysConfig.dat.
    auto result = Publish({{"Filters/Tagged.qxf", "t"}, {"Config/SysConfig.dat", "s"}, {c.path, "x"}});
    EXPECT_EQ(result.ExitCode, 1);
    // Only a substring is matched. For the name with a newline, the case checks just the text
    // after the newline.
    EXPECT_NE(result.Err.find(c.shown), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_FALSE(std::filesystem::exists(Repo()));
  }
}

TEST_F(UpdateServerPublishTest, AFolderThatIsNoRepositoryIsLeftAlone) {
  // A folder that exists but holds no journal is refused, and the server adds neither journal nor
  // files to it.
  std::filesystem::create_directories(Repo());
  test::WriteBytes(Repo() / "notes.txt", "mine");
  auto result = Publish({{"Styles/APA.qxs", "apa"}});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_NE(result.Err.find("not an update repository"), std::string::npos) << result.Err;
  EXPECT_FALSE(std::filesystem::exists(Repo() / "journal"));
  EXPECT_FALSE(std::filesystem::exists(Repo() / "files"));

  // A missing tree is reported by its path, even with a fresh repository path.
  auto missingTree = test::RunUpdateServer({"publish", (FDir.Path() / "fresh").string(), "/no/such/tree"});
  EXPECT_EQ(missingTree.ExitCode, 1);
  EXPECT_NE(missingTree.Err.find("/no/such/tree"), std::string::npos) << missingTree.Err;
}

TEST_F(UpdateServerPublishTest, APublishThatFailsMidwayLeavesTheFormerRevision) {
  ASSERT_EQ(Publish({{"Config/SysConfig.dat", "sys 1"}}).ExitCode, 0);
  const std::string journal = Journal();
  // Config files are stored before Styles files; a file where the Styles
  // folder belongs stops the publish after them.
  test::WriteBytes(Repo() / "files/Styles", "in the way");
  auto failed = Publish({{"Config/SysConfig.dat", "sys 2"}, {"Styles/APA.qxs", "apa"}});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Err.find("Styles"), std::string::npos) << failed.Err;
  // The unchanged journal shows that revision 2 was never recorded, even though the Config file
  // was stored before the failure.
  EXPECT_EQ(Journal(), journal);

  std::filesystem::remove(Repo() / "files/Styles");
  auto retried = Publish({{"Config/SysConfig.dat", "sys 2"}, {"Styles/APA.qxs", "apa"}});
  EXPECT_EQ(retried.ExitCode, 0) << retried.Err;
  // The failed run used up no revision number: the retry publishes as revision 2 and stores sys 2
  // under .r2.
  EXPECT_NE(retried.Out.find("revision 2 published: 1 added, 1 changed, 0 deleted"), std::string::npos);
  EXPECT_EQ(Stored("Config/SysConfig.dat.r2"), "sys 2");
}

TEST_F(UpdateServerPublishTest, UsageErrorsExitWithTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"publish"}, {"publish", "r"}, {"publish", "r", "t", "x"}, {"frobnicate"}}) {
    auto result = test::RunUpdateServer(args);
    // Usage errors, meaning a wrong argument count or an unknown command, exit with 2, apart from
    // the 1 used for refused trees and repositories.
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_NE(result.Err.find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvela

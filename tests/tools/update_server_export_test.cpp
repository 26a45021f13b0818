// CfgUpdateServer export, run as a real process: the tree it writes holds
// the live server's answers, and a new export replaces the served revision
// only once all of it is written.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <memory>

#include "net/url.h"
#include "tests/tools/sample_revisions.h"
#include "tests/tools/update_server_process.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using test::kFirst;
using test::kSecond;

class UpdateServerExportTest : public ::testing::Test {
 protected:
  fs::path Repo() const { return FDir.Path() / "repo"; }
  fs::path Out() const { return FDir.Path() / "export"; }
  fs::path Current() const { return Out() / "current"; }

  void Publish(const std::map<std::string, std::string>& files) const {
    test::WriteTree(FDir.Path() / "tree", files);
    test::Publish(Repo(), FDir.Path() / "tree");
  }
  test::TProcessResult Export() const { return test::RunUpdateServer({"export", Repo().string(), Out().string()}); }
  void ExportOk() const {
    const auto result = Export();
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  }
  // What the live server answers to `target`, or "status N".
  static std::string Live(const test::TUpdateServerProcess& server, const std::string& target) {
    httplib::Client client("127.0.0.1", server.Port());
    client.set_url_encode(false);
    const auto answer = client.Get(target.c_str(), {{"Accept-Encoding", "identity"}});
    if (!answer) return "(no answer)";
    return answer->status == 200 ? answer->body : "status " + std::to_string(answer->status);
  }
  // A request path or parameter as the client encodes it.
  static std::string Encoded(const std::string& text) {
    std::string path;
    size_t start = 0;
    for (size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', start = slash + 1))
      path += WideToNative(EncodeURLParam(NativeToWide(text.substr(start, slash - start)))) + '/';
    return path + WideToNative(EncodeURLParam(NativeToWide(text.substr(start))));
  }
  static std::string Gunzip(const fs::path& path) {
    const auto result = test::RunProcess({"/bin/gzip", "-dc", path.string()});
    return result.ExitCode == 0 ? result.Out : "(not gzip: " + result.Err + ")";
  }
  static ino_t Inode(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  // A file of the tree with its precompressed twin, which must agree.
  static std::string Served(const fs::path& path) {
    if (!fs::is_regular_file(path)) return "(missing " + path.string() + ")";
    const std::string plain = test::ReadBytes(path);
    EXPECT_EQ(Gunzip(path.string() + ".gz"), plain) << path;
    return plain;
  }

  test::TTempDir FDir;
};

TEST_F(UpdateServerExportTest, TreeHoldsTheLiveServersAnswers) {
  Publish(kFirst);
  Publish(kSecond);
  ExportOk();
  const test::TUpdateServerProcess server(Repo());

  EXPECT_EQ(Served(Out() / "ping.htm"), Live(server, "/ping.htm"));
  // Lists for every last revision and each language; a language without
  // a file of its own takes the common list, and so does one past the newest.
  for (int last = 0; last <= 3; ++last)
    for (const std::string lang : {"", "en", "de", "fr"}) {
      const std::string name = std::to_string(last);
      fs::path exported = Current() / "list" / (lang.empty() ? name : name + "." + lang);
      if (!fs::exists(exported)) exported = Current() / "list" / name;
      if (!fs::exists(exported)) exported = Current() / "empty";
      EXPECT_EQ(Served(exported), Live(server, "/cgi-bin/cfgupdate.cgi?lastrevision=" + name + "&lang=" + lang))
          << last << " " << lang;
    }
  EXPECT_FALSE(fs::exists(Current() / "list/1.fr")) << "no list differs for a language without variants";

  for (const std::string file : {"Styles\\APA.qxs", "Filters\\Gone.qxf", "Config\\SysConfig_de.dat",
                                 "Themes\\New Theme.qxm", "Config\\SysConfig.dat"})
    EXPECT_EQ(Served(Current() / "info" / Encoded(file)),
              Live(server, "/cgi-bin/cfgupdate.cgi?filename=" + Encoded(file)))
        << file;

  // Every file revision a list can name, by the name each language asks
  // for; the language without variants falls back to the base name.
  for (const std::string path :
       {"Styles/APA.qxs.r1", "Styles/APA.qxs.r2", "Styles/Kept.qxs.r1", "Filters/Gone.qxf.r1",
        "Themes/New Theme.qxm.r2", "Config/SysConfig.dat.r1", "Config/SysConfig.dat.r2", "Config/SysConfig_en.dat.r1",
        "Config/SysConfig_en.dat.r2", "Config/SysConfig_de.dat.r2"})
    EXPECT_EQ(Served(Out() / path), Live(server, "/" + Encoded(path))) << path;
  EXPECT_FALSE(fs::exists(Out() / "Filters/Gone.qxf.r2")) << "a deletion has no file";
}

TEST_F(UpdateServerExportTest, ReexportWritesWhatChangedAndKeepsTheFormerRevisionForReaders) {
  Publish(kFirst);
  ExportOk();
  EXPECT_EQ(fs::read_symlink(Current()), "revisions/1");
  // The web server's user reads what the exporting user wrote.
  for (const fs::path& path : {Out() / "Styles/Kept.qxs.r1.gz", Current() / "list/0", Out() / "ping.htm"})
    EXPECT_NE(fs::status(path).permissions() & fs::perms::others_read, fs::perms::none) << path;
  const ino_t keptFile = Inode(Out() / "Styles/Kept.qxs.r1");
  const ino_t keptInfo = Inode(Current() / "info/Styles%5CKept.qxs");

  Publish(kSecond);
  // APA, the theme, SysConfig and its two variants at 2; the German name at
  // 1 too, where it stands for the base file a list of revision 1 named.
  const auto second = Export();
  ASSERT_EQ(second.ExitCode, 0) << second.Err;
  EXPECT_NE(second.Out.find("revision 2 exported to " + Out().string() + ": 6 file revisions and "), std::string::npos)
      << second.Out;
  EXPECT_EQ(fs::read_symlink(Current()), "revisions/2");
  EXPECT_EQ(Inode(Out() / "Styles/Kept.qxs.r1"), keptFile) << "a file revision is written once";
  EXPECT_EQ(Inode(Current() / "info/Styles%5CKept.qxs"), keptInfo) << "an unchanged answer is linked";
  EXPECT_NE(Inode(Current() / "info/Styles%5CAPA.qxs"), Inode(Out() / "revisions/1/info/Styles%5CAPA.qxs"));
  EXPECT_TRUE(fs::exists(Out() / "revisions/1/list/0")) << "readers of the former revision finish";

  const auto again = Export();
  EXPECT_EQ(again.ExitCode, 0);
  EXPECT_EQ(again.Out, Out().string() + " already serves revision 2\n");

  auto third = kSecond;
  third["Styles/APA.qxs"] = "apa 3";
  Publish(third);
  ExportOk();
  EXPECT_EQ(fs::read_symlink(Current()), "revisions/3");
  EXPECT_TRUE(fs::exists(Out() / "revisions/2/list/0"));
  EXPECT_FALSE(fs::exists(Out() / "revisions/1")) << "older revisions go";
}

TEST_F(UpdateServerExportTest, FailedOrStoppedExportLeavesTheServedRevisionWhole) {
  Publish(kFirst);
  ExportOk();
  const std::string served = test::ReadBytes(Current() / "list/0");
  Publish(kSecond);
  // What a stopped export left of revision 2 is written anew, not trusted.
  fs::create_directories(Out() / "revisions/2/list");
  test::WriteBytes(Out() / "revisions/2/list/0", "00000000");
  test::WriteBytes(Out() / "revisions/2/list/0.gz", "junk");
  // A damaged repository: a stored file is gone.
  fs::rename(Repo() / "files/Styles/APA.qxs.r2", FDir.Path() / "aside");
  const auto failed = Export();
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Err.find("CfgUpdateServer: "), std::string::npos) << failed.Err;
  EXPECT_EQ(fs::read_symlink(Current()), "revisions/1");
  EXPECT_EQ(test::ReadBytes(Current() / "list/0"), served);

  fs::rename(FDir.Path() / "aside", Repo() / "files/Styles/APA.qxs.r2");
  // A file revision left in place but not yet shared by a stopped export.
  fs::permissions(Out() / "Styles/Kept.qxs.r1", fs::perms::owner_read | fs::perms::owner_write);
  ExportOk();
  EXPECT_NE(fs::status(Out() / "Styles/Kept.qxs.r1").permissions() & fs::perms::others_read, fs::perms::none);
  EXPECT_EQ(fs::read_symlink(Current()), "revisions/2");
  EXPECT_NE(Served(Current() / "list/0"), "00000000");
}

TEST_F(UpdateServerExportTest, UsageAndMissingRepository) {
  EXPECT_EQ(test::RunUpdateServer({"export", Repo().string()}).ExitCode, 2);
  const auto missing = Export();
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Err, "CfgUpdateServer: \"" + Repo().string() + "\" is not a folder\n");
  EXPECT_FALSE(fs::exists(Out()));
}

}  // namespace
}  // namespace corvela

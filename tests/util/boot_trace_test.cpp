/*
 * Exercises the boot trace log. With XDG_DATA_HOME pointing into a temporary folder, starting the
 * module and writing lines must produce Corvela/BootStrap.log, beginning with a UTF-8 byte-order
 * mark and holding one CR LF terminated line per write. Starts are counted, and only writes while
 * the module is started are kept. A removed folder is made again, an unwritable log does not stop
 * the program, and lines written by concurrent processes must stay whole.
 */
#include "util/boot_trace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "tests/test_support.h"

namespace corvela {
namespace {

// The three bytes of the UTF-8 byte-order mark.
constexpr const char* kBom = "\xEF\xBB\xBF";

class BootTraceTest : public ::testing::Test {
 protected:
  // FDir is declared before FData and so built first, which makes its path valid when
  // XDG_DATA_HOME is set here.
  BootTraceTest() : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()) {}
  ~BootTraceTest() override { StopBootTraceModule(); }

  std::filesystem::path LogPath() const { return FDir.Path() / "data/Corvela/BootStrap.log"; }

  std::vector<std::string> Lines() const {
    std::string content = test::ReadBytes(LogPath());
    // rfind at position 0 matches only at the start; the three mark bytes are then dropped.
    EXPECT_EQ(content.rfind(kBom, 0), 0u) << "no byte-order mark at the start";
    content.erase(0, 3);
    std::vector<std::string> lines;
    size_t start = 0;
    // start ends just past the last CR LF, so it equals the size only if the final line was
    // terminated.
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(start, content.size()) << "last line not ended by CR LF";
    return lines;
  }

  test::TTempDir FDir;
  test::TScopedEnv FData;
};

// Captures the date and time, the message, then whole seconds and three-digit milliseconds;
// "util_tests" must appear in brackets between time and message.
const std::regex kLine(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) \[util_tests\]: (.*) \((\d+)\.(\d{3})\))");

TEST_F(BootTraceTest, FirstLineCreatesFolderAndFileWithByteOrderMark) {
  StartBootTraceModule();
  EXPECT_TRUE(std::filesystem::is_directory(FDir.Path() / "data/Corvela"));
  WriteBootTrace(u"before ConfigSys");
  WriteBootTrace(u"after ConfigSys");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, kLine)) << lines[0];
  EXPECT_EQ(match[2], "before ConfigSys");
  // Whole seconds since the start must stay small right after starting.
  EXPECT_LT(std::stoi(match[3]), 5) << "seconds since the module started";
  ASSERT_TRUE(std::regex_match(lines[1], match, kLine)) << lines[1];
  EXPECT_EQ(match[2], "after ConfigSys");
}

TEST_F(BootTraceTest, AppendsToAnExistingFileWithoutSecondMark) {
  std::filesystem::create_directories(FDir.Path() / "data/Corvela");
  // An existing file with its mark and one line; the new line must follow it without a second
  // mark.
  test::WriteBytes(LogPath(), std::string(kBom) + "earlier line\r\n");
  StartBootTraceModule();
  WriteBootTrace(u"QXThemeClasses Start");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "earlier line");
  EXPECT_TRUE(std::regex_match(lines[1], kLine));
}

TEST_F(BootTraceTest, FolderRemovedAfterStartIsMadeAgain) {
  StartBootTraceModule();
  // The whole data folder disappears after the start, so the write must create Corvela again.
  std::filesystem::remove_all(FDir.Path() / "data");
  WriteBootTrace(u"after ConfigSys");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("after ConfigSys"), std::string::npos);
}

TEST_F(BootTraceTest, NonAsciiMessageIsWrittenAsUtf8) {
  StartBootTraceModule();
  WriteBootTrace(u"Zürich \u6587\u732E \U0001F600");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The expected UTF-8 uses two bytes for ü, three for each CJK character and four for the emoji.
  EXPECT_NE(lines[0].find("Z\xC3\xBCrich \xE6\x96\x87\xE7\x8C\xAE \xF0\x9F\x98\x80"), std::string::npos) << lines[0];
}

TEST_F(BootTraceTest, LinesOutsideTheModuleLifetimeAreDropped) {
  // A write before the first start is dropped; after two starts, one stop leaves the module
  // running.
  WriteBootTrace(u"too early");
  StartBootTraceModule();
  StartBootTraceModule();  // counted: needs two stops
  WriteBootTrace(u"kept");
  StopBootTraceModule();
  WriteBootTrace(u"still running");
  StopBootTraceModule();
  WriteBootTrace(u"too late");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("kept"), std::string::npos);
  EXPECT_NE(lines[1].find("still running"), std::string::npos);
}

TEST_F(BootTraceTest, UnwritableLogDoesNotStopTheProgram) {
  // A folder at the log path makes the log unopenable; the write must simply return and the folder
  // remain.
  std::filesystem::create_directories(FDir.Path() / "data/Corvela/BootStrap.log");  // a folder in the way
  StartBootTraceModule();
  WriteBootTrace(u"lost line");
  EXPECT_TRUE(std::filesystem::is_directory(LogPath()));
}

// Several processes appending at once give whole lines only.
TEST_F(BootTraceTest, ConcurrentProcessesNeverInterleaveWithinALine) {
  constexpr int kProcesses = 3;
  constexpr int kLinesEach = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      StartBootTraceModule();
      // Each child writes 300 lines of 400 copies of its own letter 'a', 'b' or 'c', so a mixed or
      // shortened line shows interleaving.
      const std::u16string payload(400, static_cast<char16_t>(u'a' + p));
      for (int i = 0; i < kLinesEach; ++i) WriteBootTrace(payload);
      // The child leaves through _exit so it never returns into the test framework.
      StopBootTraceModule();
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int perProcess[kProcesses] = {};
  for (const auto& line : Lines()) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line.substr(0, 80);
    const std::string message = match[2];
    ASSERT_EQ(message.size(), 400u);
    ASSERT_EQ(message.find_first_not_of(message[0]), std::string::npos) << "mixed line";
    // message[0] - 'a' gives the process index 0 to 2; each must count exactly 300 lines.
    ++perProcess[message[0] - 'a'];
  }
  for (int count : perProcess) EXPECT_EQ(count, kLinesEach);
}

}  // namespace
}  // namespace corvela

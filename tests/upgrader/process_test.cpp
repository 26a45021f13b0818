/*
 * Tests the process helpers the upgrader relies on: IsProcessRunning scans running processes for
 * an image name and returns the result with diagnostic lines, and LaunchProgram starts a program
 * from a path and an argument text. Probes are copies of a harmless program started under unique
 * names, so scans running side by side cannot see each other's probes. ProcessState reads /proc so
 * a test can wait until a killed probe has become a zombie.
 */
#include "upgrader/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <fstream>

#include "test_support.h"
#include "upgrader/wide_text.h"

namespace corvela::upgrader {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TChildProcess;
using test::TTempDir;
using test::WaitUntil;

using namespace std::chrono_literals;

// Names no other test process uses, so that scans running side by side do
// not see each other's processes. Short enough to fit a task name whole.
std::string UniqueName(const std::string& stem) {
  // Static and atomic, so every call in this process gets a new number even from several threads;
  // the pid keeps concurrent test processes apart.
  static std::atomic<int> counter;
  return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

std::string LowerCase(std::string text) {
  // tolower needs an unsigned char value, so bytes above 127 are converted first rather than
  // passed as negative ints.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The state letter /proc gives for the process; ' ' when there is none.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in parentheses may itself contain ')' or blanks, so the last ')' is taken;
  // the state letter sits two characters after it, e.g. 'S' in "42 (x) S 1". A missing file gives
  // an empty line and so ' '.
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? ' ' : line[end + 2];
}

class UpgraderProcessScan : public ::testing::Test {
 protected:
  // Reduces a scan for the widened name to its Running flag.
  static bool Scan(const std::string& name) { return IsProcessRunning(ToWide(name)).Running; }

  TTempDir Folder;
};

// The scan's lines, one text.
std::string ScanLog(const TProcessScan& scan) {
  std::string log;
  // Each line gets its own newline, so the text also ends with one.
  for (const std::string& line : scan.Diagnostics) log += line + '\n';
  return log;
}

TEST_F(UpgraderProcessScan, FindsARunningImageIgnoringCaseAndDescribesTheScan) {
  const std::string name = UniqueName("Probe") + ".EXE";
  TChildProcess probe(test::HarmlessProgram(Folder.Path(), name), {name, "60"});

  // The probe's name has an upper-case .EXE and is looked up in lower case, so finding it shows
  // the match ignores case.
  const TProcessScan scan = IsProcessRunning(ToWide(LowerCase(name)));
  ASSERT_TRUE(scan.Running);
  EXPECT_EQ(scan.Error, 0);
  const std::string log = ScanLog(scan);
  EXPECT_TRUE(log.starts_with("CreateToolhelp32Snapshot result is ")) << log;
  EXPECT_FALSE(log.starts_with("CreateToolhelp32Snapshot result is 0,")) << log;
  EXPECT_NE(log.find(", lasterror is 0\nProcess32First result is 1, lasterror is 0\n"), std::string::npos) << log;
  // The last line names the image in its own case, not in the case it was searched for.
  EXPECT_TRUE(log.ends_with("\nexename is " + name + "\n")) << log;

  probe.Kill();
  EXPECT_FALSE(Scan(name));
}

TEST_F(UpgraderProcessScan, NeitherTaskNameNorFirstArgumentCounts) {
  const std::string image = UniqueName("i");
  const std::string link = UniqueName("l") + ".exe";
  const std::string firstArgument = UniqueName("a") + ".exe";
  fs::create_symlink(test::HarmlessProgram(Folder.Path(), image), Folder / link);
  // Started through the link, the task is named after the link.
  TChildProcess probe(Folder / link, {firstArgument, "60"});

  // Only the image's own name is found; neither the link name nor argv[0] matches.
  EXPECT_FALSE(Scan(link));
  EXPECT_FALSE(Scan(firstArgument));
  EXPECT_TRUE(Scan(image));
}

TEST_F(UpgraderProcessScan, EndedProcessNotYetReapedDoesNotCount) {
  const std::string name = UniqueName("Zombie") + ".exe";
  TChildProcess probe(test::HarmlessProgram(Folder.Path(), name), {name, "60"});
  ASSERT_TRUE(Scan(name));

  ::kill(probe.Pid(), SIGKILL);
  // SIGKILL without waiting leaves a zombie; waiting for state 'Z' makes sure the scan sees an
  // ended but unreaped process.
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(probe.Pid()) == 'Z'; }, 5s));

  EXPECT_FALSE(Scan(name));
}

TEST_F(UpgraderProcessScan, ProgramWhoseFileWasRemovedStillCounts) {
  const std::string name = UniqueName("Gone") + ".exe";
  const fs::path image = test::HarmlessProgram(Folder.Path(), name);
  TChildProcess probe(image, {name, "60"});
  fs::remove(image);

  // The scan does not need the program file to still exist.
  EXPECT_TRUE(Scan(name));
}

TEST(UpgraderLaunchProgram, StartsTheProgramWithSplitArgumentsDetachedInItsOwnSession) {
  const TTempDir folder;
  const fs::path script = folder / "record.sh";
  // The script records its session id (field 6 of its /proc stat line) and then its arguments, one
  // per line; they go to a hidden file renamed at the end, so the test never reads a half-written
  // list.
  test::WriteFile(script,
                  "#!/bin/sh\n"
                  "out='" + folder.Path().string() + "'\n"
                  "cut -d' ' -f6 /proc/$$/stat > \"$out/session\"\n"
                  "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$out/.arguments\"\n"
                  "mv \"$out/.arguments\" \"$out/arguments\"\n",
                  0755);

  // The text splits into -a, "two words" and an empty argument, printed as three lines, the last
  // one empty.
  LaunchProgram(ToWide(script.string()), u" -a \"two words\" \"\" ");

  // Nothing is left for this process to reap.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / "arguments"); }, 10s));
  EXPECT_EQ(ReadBytes(folder / "arguments"), "-a\ntwo words\n\n");
  // A session other than the test's shows the program was started in its own session.
  EXPECT_NE(std::stol(ReadBytes(folder / "session")), static_cast<long>(::getsid(0)));
}

}  // namespace
}  // namespace corvela::upgrader

// QXUpgrader itself, run against a fake application: a copy of a harmless
// program named "corvela.exe" that the test starts and ends.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>

#include "test_support.h"

namespace corvela::upgrader::test {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Splits at runs of whitespace, dropping empty pieces, to mimic a path passed without quotes.
std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> pieces;
  for (std::string word; words >> word;) pieces.push_back(word);
  return pieces;
}

// Each test gets a working folder with a temp folder for the .uTMP replacements, a program folder
// whose name contains blanks, a records folder and a separate folder for the fake application.
class UpgraderProgram : public ::testing::Test {
 protected:
  UpgraderProgram() {
    // Members are initialised before this body runs and Work is declared first, so every path here
    // is derived from an existing temporary folder.
    for (const fs::path& folder : {Temp, ProgramFolder, Records, AppFolder}) fs::create_directories(folder);
    // Temp is limited to its owner; RunUpgrader passes it to the upgrader through the environment.
    fs::permissions(Temp, fs::perms(0700));
    // The installed target is a recording script tagged "target", so a start of the old program
    // can be told apart from a start of a "new target" replacement.
    WriteFile(Target, RecordingScript("target", Records), 0755);
  }

  std::unique_ptr<TChildProcess> StartApplication() const {
    // The fake application is created once and then reused; it shares the target's file name but
    // lives in another folder, so the upgrader's wait rests on the image name alone.
    if (!fs::exists(AppFolder / "corvela.exe")) HarmlessProgram(AppFolder, "corvela.exe");
    return std::make_unique<TChildProcess>(AppFolder / "corvela.exe", std::vector<std::string>{"corvela.exe", "120"});
  }

  std::unique_ptr<TChildProcess> RunUpgrader(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"QXUpgrader"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The upgrader runs with the environment built for Temp, and its output goes to upgrader.log,
    // which UpgraderLog reads.
    return std::make_unique<TChildProcess>(QXUPGRADER_PATH, argv, EnvironmentWithTempFolder(Temp), Work / "upgrader.log");
  }

  void AddReplacement(const std::string& name, std::string_view content, mode_t mode = 0755) const {
    // A replacement is the file's name plus ".uTMP" in Temp, written with the given mode.
    WriteFile(Temp / (name + ".uTMP"), content, mode);
  }

  bool WaitForStarts(std::size_t count) const {
    // Polls the recorded starts until at least `count` exist or 15 s pass.
    return WaitUntil([&] { return RecordedStarts(Records).size() >= count; }, 15s);
  }

  std::string UpgraderLog() const { return ReadBytes(Work / "upgrader.log"); }

  TTempDir Work;
  const fs::path Temp = Work / "tmp";
  const fs::path ProgramFolder = Work / "Program Files" / "Corvela";
  const fs::path Target = ProgramFolder / "corvela.exe";
  const fs::path Records = Work / "records";
  const fs::path AppFolder = Work / "app";
};

TEST_F(UpgraderProgram, WithoutArgumentsEndsAtOnceAndTouchesNothing) {
  const auto application = StartApplication();
  AddReplacement("corvela.exe", "new target");

  // With no arguments the upgrader exits 0 without waiting for the running application, leaves the
  // replacement in Temp and starts nothing.
  const auto upgrader = RunUpgrader({});

  EXPECT_EQ(upgrader->WaitForExit(10s), 0);
  EXPECT_TRUE(fs::exists(Temp / "corvela.exe.uTMP"));
  EXPECT_TRUE(RecordedStarts(Records).empty());
}

TEST_F(UpgraderProgram, WaitsWhileTheApplicationRunsAndActsAPauseAfterItEnds) {
  auto application = StartApplication();
  AddReplacement("corvela.exe", RecordingScript("new target", Records));

  const auto upgrader = RunUpgrader({Target.string()});
  // After a second the application still runs, so the upgrader must still be waiting, with the
  // replacement not yet installed.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(upgrader->Running());
  EXPECT_TRUE(fs::exists(Temp / "corvela.exe.uTMP"));
  EXPECT_TRUE(RecordedStarts(Records).empty());

  application->Kill();
  const auto ended = TClock::now();
  ASSERT_TRUE(WaitForStarts(1));
  // The new target starts no sooner than 2.9 s after the application was killed.
  EXPECT_GE(TClock::now() - ended, 2900ms);

  const std::vector<TStart> starts = RecordedStarts(Records);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Tag, "new target");
  // Without a "+" the program starts with no arguments.
  EXPECT_TRUE(starts[0].Arguments.empty());
  EXPECT_EQ(upgrader->WaitForExit(10s), 0);
  // The scan's diagnostics reach the upgrader's log and name the application's image.
  EXPECT_NE(UpgraderLog().find("\nexename is corvela.exe\n"), std::string::npos);
}

TEST_F(UpgraderProgram, InstallsTheReplacementsAndStartsTheTargetWithItsArguments) {
  AddReplacement("corvela.exe", RecordingScript("new target", Records));
  AddReplacement("helper.exe", "helper");
  // README.EXE is 0644, the existing libcorvela.so is read-only 0444, and plugin.so is 0666,
  // writable by everyone.
  AddReplacement("README.EXE", "readme", 0644);
  WriteFile(ProgramFolder / "libcorvela.so", "old library", 0444);
  AddReplacement("libcorvela.so", "new library", 0644);
  AddReplacement("plugin.so", "planted", 0666);

  // The application passes its path unquoted, so the blanks in it split it.
  std::vector<std::string> arguments = SplitAtBlanks(Target.string());
  // ProgramFolder contains "Program Files", so the path must come out in more than one piece.
  ASSERT_GT(arguments.size(), 1u);
  arguments.insert(arguments.end(), {"+", "-open", "\"my library.qxl\"", "0"});
  const auto upgrader = RunUpgrader(arguments);

  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(upgrader->WaitForExit(10s), 0);
  const std::vector<TStart> starts = RecordedStarts(Records);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Tag, "new target");
  // The quotes group "my library.qxl" into one argument and are removed; the flag 0 gives a single
  // start.
  EXPECT_EQ(starts[0].Arguments, (std::vector<std::string>{"-open", "my library.qxl"}));
  EXPECT_EQ(ReadBytes(ProgramFolder / "helper.exe"), "helper");
  EXPECT_EQ(ReadBytes(ProgramFolder / "README.EXE"), "readme");
  // The read-only library is replaced and takes the replacement's mode 0644.
  EXPECT_EQ(ReadBytes(ProgramFolder / "libcorvela.so"), "new library");
  EXPECT_EQ(FileMode(ProgramFolder / "libcorvela.so"), 0644u);
  // The replacement writable by everyone is not installed; it stays in Temp and the log says it
  // was left alone.
  EXPECT_FALSE(fs::exists(ProgramFolder / "plugin.so"));
  EXPECT_TRUE(fs::exists(Temp / "plugin.so.uTMP"));
  const std::string log = UpgraderLog();
  EXPECT_NE(log.find("Replacement " + (Temp / "plugin.so.uTMP").string() + " left alone: "), std::string::npos) << log;
  EXPECT_NE(log.find("Process32First result is 1, lasterror is 0\n"), std::string::npos);
}

TEST_F(UpgraderProgram, WithoutPlusTheOtherProgramTakesTheTargetsNameAndStartsWithoutArguments) {
  AddReplacement("corvela-next.exe", RecordingScript("next", Records));

  // The flag without "+" is no part of the program's name.
  const auto upgrader = RunUpgrader({Target.string(), "0"});

  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(upgrader->WaitForExit(10s), 0);
  const std::vector<TStart> starts = RecordedStarts(Records);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Tag, "next");
  EXPECT_TRUE(starts[0].Arguments.empty());
  // The only program replacement is installed under the target's name, so the target now holds the
  // "next" script; no file named after the replacement, and none named "corvela.exe 0", appears.
  EXPECT_EQ(ReadBytes(Target), RecordingScript("next", Records));
  EXPECT_FALSE(fs::exists(ProgramFolder / "corvela-next.exe"));
  EXPECT_FALSE(fs::exists(ProgramFolder / "corvela.exe 0"));
}

TEST_F(UpgraderProgram, DownloadedProgramWithoutExecuteBitIsStarted) {
  AddReplacement("corvela.exe", RecordingScript("new target", Records), 0644);

  const auto upgrader = RunUpgrader({Target.string(), "+", "-x", "0"});

  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(upgrader->WaitForExit(10s), 0);
  const std::vector<TStart> starts = RecordedStarts(Records);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Tag, "new target");
  // A replacement saved as 0644 is installed as 0755 and can be started.
  EXPECT_EQ(FileMode(Target), 0755u);
}

std::size_t CountOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Counts non-overlapping matches, resuming the search after each one.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST_F(UpgraderProgram, WaitingReportsTheScanOncePerChange) {
  auto application = StartApplication();
  const auto upgrader = RunUpgrader({Target.string()});
  // Long enough for many scans while the application runs.
  std::this_thread::sleep_for(1s);
  application->Kill();

  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(upgrader->WaitForExit(10s), 0);
  const std::string log = UpgraderLog();
  // One scan that found the application, one that no longer did.
  EXPECT_EQ(CountOccurrences(log, "CreateToolhelp32Snapshot result is "), 2u) << log;
  EXPECT_EQ(CountOccurrences(log, "Process32First result is "), 2u) << log;
  // The image name appears only in the scan that found the application.
  EXPECT_EQ(CountOccurrences(log, "\nexename is corvela.exe\n"), 1u) << log;
}

TEST_F(UpgraderProgram, RestartTwiceRunsTheFirstProgramThenTheTargetOnceTheApplicationEndsAgain) {
  AddReplacement("setup.exe", RecordingScript("setup", Records));
  AddReplacement("data.bin", "data", 0644);
  auto application = StartApplication();
  // setup.exe is the only program replacement and is not named after the target; the flag 1 asks
  // for two starts.
  const auto upgrader = RunUpgrader({Target.string(), "+", "--after-update", "1"});

  // A second application starts while QXUpgrader pauses after the first has
  // ended; the first program then starts and QXUpgrader waits for the second.
  std::this_thread::sleep_for(500ms);
  application->Kill();
  // The second application starts 1.5 s after the first ended, within the upgrader's pause.
  std::this_thread::sleep_for(1500ms);
  application = StartApplication();

  ASSERT_TRUE(WaitForStarts(1));
  std::vector<TStart> starts = RecordedStarts(Records);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Tag, "setup");
  EXPECT_EQ(starts[0].Arguments, std::vector<std::string>{"--after-update"});
  // Replacements are installed before the first program starts.
  EXPECT_EQ(ReadBytes(ProgramFolder / "data.bin"), "data");
  std::this_thread::sleep_for(1s);
  // A second later the upgrader is still waiting on the new application, setup.exe is still in
  // place and no second start has happened.
  EXPECT_TRUE(upgrader->Running());
  EXPECT_TRUE(fs::exists(ProgramFolder / "setup.exe"));
  EXPECT_EQ(RecordedStarts(Records).size(), 1u);

  application->Kill();
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(upgrader->WaitForExit(10s), 0);
  starts = RecordedStarts(Records);
  ASSERT_EQ(starts.size(), 2u);
  // The two records are told apart by tag, not by their order.
  const TStart& target = starts[0].Tag == "target" ? starts[0] : starts[1];
  EXPECT_EQ(target.Tag, "target");
  EXPECT_EQ(target.Arguments, std::vector<std::string>{"--after-update"});
  // After the target's start setup.exe is gone, while the original target, never replaced here,
  // remains.
  EXPECT_FALSE(fs::exists(ProgramFolder / "setup.exe"));
  EXPECT_TRUE(fs::exists(Target));
}

TEST_F(UpgraderProgram, RestartTwiceWithoutAFirstProgramKeepsTheTargetAndStartsItOnce) {
  AddReplacement("corvela.exe", RecordingScript("new target", Records));
  AddReplacement("setup.exe", "setup");

  const auto upgrader = RunUpgrader({Target.string(), "+", "-x", "1"});

  EXPECT_EQ(upgrader->WaitForExit(15s), 0);
  ASSERT_TRUE(WaitForStarts(1));
  // A second start would have been made before QXUpgrader ended; give its
  // record a moment to appear.
  std::this_thread::sleep_for(300ms);
  const std::vector<TStart> starts = RecordedStarts(Records);
  ASSERT_EQ(starts.size(), 1u);
  // Because the target itself has a replacement, setup.exe is only installed with its content and
  // never run, and the new target starts once.
  EXPECT_EQ(starts[0].Tag, "new target");
  EXPECT_EQ(starts[0].Arguments, std::vector<std::string>{"-x"});
  EXPECT_TRUE(fs::exists(Target));
  EXPECT_EQ(ReadBytes(ProgramFolder / "setup.exe"), "setup");
}

}  // namespace
}  // namespace corvela::upgrader::test

/*
 * Drives ReplaceProgramFiles against real folders. A fixture builds a program folder holding an
 * installed corvela.exe and a private temporary folder, where each ".uTMP" file stands for one
 * replacement. Values fills a TUpgradeValues and calls LocateTarget before the call under test.
 * Parameterised tables then check which files end up in the program folder and with which
 * contents, and which program the values name to start. They also check the permission bits the
 * installed files get, that a copy across file systems leaves nothing behind, and that
 * untrustworthy replacements are left in place and reported on standard error.
 */
#include "upgrader/replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "test_support.h"
#include "upgrader/wide_text.h"

namespace corvela::upgrader {
namespace {

namespace fs = std::filesystem;
using test::FileMode;
using test::ReadBytes;
using test::TTempDir;
using test::WriteFile;

// Paths go through ToWide, so expected values are built the same way as the wide paths handed to
// ReplaceProgramFiles.
std::u16string Wide(const fs::path& path) { return ToWide(path.string()); }

// A program folder holding the installed target and a private temporary
// folder for the replacements.
class UpgraderReplacement : public ::testing::Test {
 protected:
  // The target starts at 0755; the mode cases derive their expected execute bits from it, so
  // changing this mode changes those expectations.
  UpgraderReplacement() { WriteFile(Program / "corvela.exe", "old target", 0755); }

  // LocateTarget is called last, once StartProgram, RestartTwice and TempFolder are filled;
  // TempFolder ends with a slash so file names can follow it directly.
  TUpgradeValues Values(bool restartTwice) const {
    TUpgradeValues values;
    values.StartProgram = Wide(Program / "corvela.exe");
    values.RestartTwice = restartTwice;
    values.TempFolder = Wide(Temp.Path()) + u'/';
    LocateTarget(values);
    return values;
  }

  void AddReplacement(const std::string& name, std::string_view content, mode_t mode = 0755) const {
    // A replacement is the installed name plus ".uTMP" in the temporary folder, e.g. "helper.exe"
    // is written as "helper.exe.uTMP".
    WriteFile(Temp / (name + ".uTMP"), content, mode);
  }

  // Name and content of every file in the program folder.
  std::map<std::string, std::string> ProgramFiles() const {
    std::map<std::string, std::string> files;
    // Only the top level of the program folder is read; a map keyed by name makes the comparison
    // independent of directory order.
    for (const auto& entry : fs::directory_iterator(Program.Path())) {
      files[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return files;
  }

  TTempDir Program;
  TTempDir Temp;
};

// One expected outcome of ReplaceProgramFiles: the replacements put in the temporary folder, the
// restart flag, and the program folder and start values afterwards.
struct TRuleCase {
  const char* Label;
  std::map<std::string, std::string> Replacements;
  bool RestartTwice;
  std::map<std::string, std::string> ProgramFilesAfter;
  // The file names StartProgram and SavedProgram end with; "" for empty.
  std::string StartProgram;
  std::string SavedProgram;
};

// Printing only the label keeps gtest messages short and names the failing case instead of dumping
// its maps.
void PrintTo(const TRuleCase& sample, std::ostream* out) { *out << sample.Label; }

class UpgraderReplacementRules : public UpgraderReplacement, public ::testing::WithParamInterface<TRuleCase> {};

TEST_P(UpgraderReplacementRules, InstallEveryFileAndChooseTheProgram) {
  const TRuleCase& sample = GetParam();
  for (const auto& [name, content] : sample.Replacements) AddReplacement(name, content);
  TUpgradeValues values = Values(sample.RestartTwice);

  ReplaceProgramFiles(values);

  // The whole folder is compared, so a leftover, extra or missing file fails the case; every
  // replacement must also have left the temporary folder.
  EXPECT_EQ(ProgramFiles(), sample.ProgramFilesAfter);
  EXPECT_TRUE(fs::is_empty(Temp.Path()));
  // An empty expected name means the field must be an empty string; any other name becomes its
  // full wide path in the program folder.
  const auto inProgram = [this](const std::string& name) { return name.empty() ? u"" : Wide(Program / name); };
  EXPECT_EQ(values.StartProgram, inProgram(sample.StartProgram));
  EXPECT_EQ(values.SavedProgram, inProgram(sample.SavedProgram));
}

// A replacement named like the target replaces it while other exes keep their names; without one,
// a lowercase ".exe" such as corvela-next.exe takes the target's name, but "TOOL.EXE" does not.
// With RestartTwice the other exe keeps its own name and becomes StartProgram, the target becomes
// SavedProgram and keeps its old content. If the target has its own replacement, StartProgram
// stays the target and SavedProgram stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgraderReplacementRules,
    ::testing::Values(
        TRuleCase{"OwnReplacementLeavesOtherExeUnderItsName",
                  {{"corvela.exe", "new target"}, {"helper.exe", "helper"}},
                  false,
                  {{"corvela.exe", "new target"}, {"helper.exe", "helper"}},
                  "corvela.exe",
                  ""},
        TRuleCase{"OtherExeReplacesTheTarget",
                  {{"corvela-next.exe", "next"}, {"notes.txt", "notes"}},
                  false,
                  {{"corvela.exe", "next"}, {"notes.txt", "notes"}},
                  "corvela.exe",
                  ""},
        TRuleCase{"UpperCaseExeIsAnOrdinaryFile",
                  {{"TOOL.EXE", "tool"}},
                  false,
                  {{"corvela.exe", "old target"}, {"TOOL.EXE", "tool"}},
                  "corvela.exe",
                  ""},
        TRuleCase{"RestartTwiceMakesOtherExeTheFirstProgram",
                  {{"setup.exe", "setup"}, {"data.bin", "data"}},
                  true,
                  {{"corvela.exe", "old target"}, {"setup.exe", "setup"}, {"data.bin", "data"}},
                  "setup.exe",
                  "corvela.exe"},
        TRuleCase{"RestartTwiceWithOwnReplacementHasNoFirstProgram",
                  {{"corvela.exe", "new target"}, {"setup.exe", "setup"}},
                  true,
                  {{"corvela.exe", "new target"}, {"setup.exe", "setup"}},
                  "corvela.exe",
                  ""}),
    [](const ::testing::TestParamInfo<TRuleCase>& info) { return info.param.Label; });

// A destination with mode 0444 is still replaced, and the result carries the replacement's 0750
// rather than the old file's bits.
TEST_F(UpgraderReplacement, ReadOnlyDestinationIsReplacedAndTheFileKeepsItsMode) {
  WriteFile(Program / "libcorvela.so", "old library", 0444);
  AddReplacement("libcorvela.so", "new library", 0750);
  TUpgradeValues values = Values(false);

  ReplaceProgramFiles(values);

  EXPECT_EQ(ReadBytes(Program / "libcorvela.so"), "new library");
  EXPECT_EQ(FileMode(Program / "libcorvela.so"), 0750u);
}

struct TModeCase {
  const char* Label;
  // Name, content and mode of each replacement.
  std::vector<std::tuple<std::string, std::string, mode_t>> Replacements;
  bool RestartTwice;
  // The permission bits of the installed files.
  std::map<std::string, mode_t> ModesAfter;
};

void PrintTo(const TModeCase& sample, std::ostream* out) { *out << sample.Label; }

class UpgraderReplacementModes : public UpgraderReplacement, public ::testing::WithParamInterface<TModeCase> {};

// Downloads arrive without the execute bit; a program that lost it could not
// be started again.
TEST_P(UpgraderReplacementModes, ProgramsStayExecutable) {
  const TModeCase& sample = GetParam();
  // helper.exe is installed at 0755 beforehand so a case can check that a replacing file inherits
  // the execute bits of the file it replaces.
  WriteFile(Program / "helper.exe", "old helper", 0755);
  for (const auto& [name, content, mode] : sample.Replacements) AddReplacement(name, content, mode);
  TUpgradeValues values = Values(sample.RestartTwice);

  ReplaceProgramFiles(values);

  // Only the files listed in ModesAfter are checked; the streamed name tells which file failed.
  for (const auto& [name, mode] : sample.ModesAfter) EXPECT_EQ(FileMode(Program / name), mode) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgraderReplacementModes,
    ::testing::Values(
        TModeCase{"OwnReplacementKeepsTheTargetsExecuteBits",
                  {{"corvela.exe", "new target", 0644}},
                  false,
                  {{"corvela.exe", 0755}}},
        TModeCase{"OtherExeUnderTheTargetsNameKeepsItsExecuteBits",
                  {{"corvela-next.exe", "next", 0600}},
                  false,
                  {{"corvela.exe", 0711}}},
        TModeCase{"FirstProgramIsMadeExecutable", {{"setup.exe", "setup", 0640}}, true, {{"setup.exe", 0750}}},
        TModeCase{"OtherFileKeepsTheExecuteBitsOfTheFileItReplaces",
                  {{"corvela.exe", "new target", 0755}, {"helper.exe", "new helper", 0644}},
                  false,
                  {{"helper.exe", 0755}}},
        TModeCase{"NewDataFileGetsNoExecuteBit",
                  {{"corvela.exe", "new target", 0755}, {"notes.exe.txt", "notes", 0644}},
                  false,
                  {{"notes.exe.txt", 0644}}}),
    [](const ::testing::TestParamInfo<TModeCase>& info) { return info.param.Label; });

// The temporary folder is on another file system, so the move is a copy.
TEST_F(UpgraderReplacement, MoveAcrossFileSystemsKeepsContentAndModeAndRemovesTheSource) {
  // The test needs /dev/shm on another device than the program folder; if either stat fails or
  // both share st_dev it is skipped instead of testing a plain rename.
  struct stat shared {}, program {};
  if (::stat("/dev/shm", &shared) != 0 || ::stat(Program.Path().c_str(), &program) != 0 ||
      shared.st_dev == program.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const TTempDir sharedMemory("/dev/shm");
  const fs::path& otherTemp = sharedMemory.Path();
  // 300000 bytes of i*7919 mod 251 vary with position, so a truncated, shifted or partly copied
  // file would not compare equal.
  std::string content(300000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7919 % 251);
  WriteFile(otherTemp / "corvela.exe.uTMP", content, 0750);
  // The old target is made 0500; it must still be replaced, and the result takes the replacement's
  // 0750.
  WriteFile(Program / "corvela.exe", "old target", 0500);
  TUpgradeValues values = Values(false);
  values.TempFolder = Wide(otherTemp) + u'/';

  ReplaceProgramFiles(values);

  EXPECT_EQ(ReadBytes(Program / "corvela.exe"), content);
  EXPECT_EQ(FileMode(Program / "corvela.exe"), 0750u);
  EXPECT_TRUE(fs::is_empty(otherTemp));
  EXPECT_EQ(ProgramFiles().size(), 1u) << "no half-copied file may stay behind";
}

struct TRefusalCase {
  const char* Label;
  // Puts an untrustworthy "corvela.exe.uTMP" into the temporary folder.
  std::function<void(const fs::path& temp)> Plant;
  bool NeedsAdministrator;
};

void PrintTo(const TRefusalCase& sample, std::ostream* out) { *out << sample.Label; }

class UpgraderRefusedReplacements : public UpgraderReplacement, public ::testing::WithParamInterface<TRefusalCase> {};

// A refused file is left where it is and reported. It still marks the target
// as replaced, so a planted file cannot make another program file take the
// target's place: that one is installed under its own name.
TEST_P(UpgraderRefusedReplacements, AreLeftAloneAndReported) {
  // The chown case needs root and is skipped otherwise instead of failing.
  if (GetParam().NeedsAdministrator && ::geteuid() != 0) GTEST_SKIP() << "needs to give a file away";
  const fs::path planted = Temp / "corvela.exe.uTMP";
  // The planted file and the genuine corvela-next.exe replacement are both present when
  // ReplaceProgramFiles runs.
  GetParam().Plant(Temp.Path());
  AddReplacement("corvela-next.exe", "next");
  TUpgradeValues values = Values(false);
  // Standard error goes to a file in a separate folder only during the call; the inner scope ends
  // the capture before the file is read.
  const TTempDir output;
  {
    const test::TCapturedStderr captured(output / "stderr");
    ReplaceProgramFiles(values);
  }

  // The target keeps its old content, and corvela-next.exe stays under its own name instead of
  // taking the target's place as in OtherExeReplacesTheTarget.
  EXPECT_EQ(ReadBytes(Program / "corvela.exe"), "old target");
  EXPECT_EQ(ReadBytes(Program / "corvela-next.exe"), "next");
  EXPECT_EQ(values.StartProgram, Wide(Program / "corvela.exe"));
  // symlink_status checks the planted entry itself, so a symbolic link counts as present whatever
  // it points to.
  EXPECT_TRUE(fs::exists(fs::symlink_status(planted)));
  EXPECT_NE(ReadBytes(output / "stderr").find("Replacement " + planted.string() + " left alone: "), std::string::npos)
      << ReadBytes(output / "stderr");
}

// Each case plants one kind of file: a symbolic link, group or other write bits (0775, 0757), a
// second hard link, a folder, or a file whose owner is changed to id 65534.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgraderRefusedReplacements,
    ::testing::Values(
        TRefusalCase{"SymbolicLink",
                     [](const fs::path& temp) {
                       WriteFile(temp / "elsewhere", "planted", 0755);
                       fs::create_symlink(temp / "elsewhere", temp / "corvela.exe.uTMP");
                     },
                     false},
        TRefusalCase{"WritableByGroup",
                     [](const fs::path& temp) { WriteFile(temp / "corvela.exe.uTMP", "planted", 0775); }, false},
        TRefusalCase{"WritableByOthers",
                     [](const fs::path& temp) { WriteFile(temp / "corvela.exe.uTMP", "planted", 0757); }, false},
        TRefusalCase{"SecondName",
                     [](const fs::path& temp) {
                       WriteFile(temp / "original", "planted", 0755);
                       fs::create_hard_link(temp / "original", temp / "corvela.exe.uTMP");
                     },
                     false},
        TRefusalCase{"Folder", [](const fs::path& temp) { fs::create_directory(temp / "corvela.exe.uTMP"); }, false},
        TRefusalCase{"OwnedByAnotherUser",
                     [](const fs::path& temp) {
                       WriteFile(temp / "corvela.exe.uTMP", "planted", 0755);
                       ASSERT_EQ(::chown((temp / "corvela.exe.uTMP").c_str(), 65534, 65534), 0);
                     },
                     true}),
    [](const ::testing::TestParamInfo<TRefusalCase>& info) { return info.param.Label; });

}  // namespace
}  // namespace corvela::upgrader

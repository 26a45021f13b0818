#include "upgrader/replacement.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "upgrader/file_system.h"
#include "upgrader/process.h"
#include "upgrader/wide_text.h"

namespace corvela::upgrader {

namespace {

constexpr std::u16string_view kReplacementSuffix = u".uTMP";

// Every entry named like a replacement, in listing order.
std::vector<std::u16string> ReplacementNames(const std::u16string& tempFolder) {
  std::vector<std::u16string> names = ListFolder(tempFolder);
  std::erase_if(names, [](const std::u16string& name) { return !name.ends_with(kReplacementSuffix); });
  return names;
}

// A refused file is reported and stays where it is.
bool MayBeInstalled(const std::u16string& path) {
  const std::optional<std::string> refusal = ReplacementRefusal(path);
  if (refusal) WriteDiagnosticLine("Replacement " + ToBytes(path) + " left alone: " + *refusal);
  return !refusal;
}

}  // namespace

void LocateTarget(TUpgradeValues& values) {
  values.TargetDir = ExtractFileDir(values.StartProgram);
  values.TargetName = StoredFileName(values.StartProgram).value_or(ExtractFileName(values.StartProgram));
}

void ReplaceProgramFiles(TUpgradeValues& values) {
  const std::vector<std::u16string> replacements = ReplacementNames(values.TempFolder);
  // Any entry under the target's own replacement name counts, also one that
  // is refused below; else a file planted under that name would hand the
  // target's place to another program file.
  const std::u16string ownReplacement = values.TargetName + std::u16string(kReplacementSuffix);
  if (std::ranges::find(replacements, ownReplacement) != replacements.end()) values.TargetReplaced = true;

  for (const std::u16string& fileName : replacements) {
    const std::u16string source = values.TempFolder + fileName;
    if (!MayBeInstalled(source)) continue;
    std::u16string name = fileName.substr(0, fileName.size() - kReplacementSuffix.size());
    bool startedProgram = name == values.TargetName;
    if (!values.TargetReplaced && name.ends_with(u"exe")) {
      if (values.RestartTwice) {
        values.SavedProgram = values.StartProgram;
        values.StartProgram = values.TargetDir + name;
      } else {
        name = values.TargetName;
      }
      values.TargetReplaced = true;
      startedProgram = true;
    }
    const std::u16string destination = values.TargetDir + name;
    // Downloads arrive without the execute bit.
    if (startedProgram) MakeExecutable(source);
    // Replaced in one step instead of deleted first, so that a failed move
    // keeps the installed file.
    MakeWritable(destination);
    MoveFileReplacing(source, destination);
  }
}

}  // namespace corvela::upgrader

#include "upgrader/replacement.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "upgrader/file_system.h"
#include "upgrader/process.h"
#include "upgrader/wide_text.h"

namespace corvela::upgrader {

namespace {

constexpr std::u16string_view kReplacementSuffix = u".uTMP";

// The replacement files that may be installed, in listing order. Refused ones
// are reported and stay where they are.
std::vector<std::u16string> TrustedReplacements(const std::u16string& tempFolder) {
  std::vector<std::u16string> trusted;
  for (std::u16string& name : ListFolder(tempFolder)) {
    if (!name.ends_with(kReplacementSuffix)) continue;
    if (const auto refusal = ReplacementRefusal(tempFolder + name)) {
      WriteDiagnosticLine("Replacement " + ToBytes(tempFolder + name) + " left alone: " + *refusal);
      continue;
    }
    trusted.push_back(std::move(name));
  }
  return trusted;
}

}  // namespace

void LocateTarget(TUpgradeValues& values) {
  values.TargetDir = ExtractFileDir(values.StartProgram);
  values.TargetName = StoredFileName(values.StartProgram).value_or(ExtractFileName(values.StartProgram));
}

void ReplaceProgramFiles(TUpgradeValues& values) {
  const std::vector<std::u16string> replacements = TrustedReplacements(values.TempFolder);
  const std::u16string ownReplacement = values.TargetName + std::u16string(kReplacementSuffix);
  if (std::ranges::find(replacements, ownReplacement) != replacements.end()) values.TargetReplaced = true;

  for (const std::u16string& fileName : replacements) {
    std::u16string name = fileName.substr(0, fileName.size() - kReplacementSuffix.size());
    if (!values.TargetReplaced && name.ends_with(u"exe")) {
      if (values.RestartTwice) {
        values.SavedProgram = values.StartProgram;
        values.StartProgram = values.TargetDir + name;
      } else {
        name = values.TargetName;
      }
      values.TargetReplaced = true;
    }
    const std::u16string destination = values.TargetDir + name;
    // Replaced in one step instead of deleted first, so that a failed move
    // keeps the installed file.
    MakeWritable(destination);
    MoveFileReplacing(values.TempFolder + fileName, destination);
  }
}

}  // namespace corvela::upgrader

// The values one run of QXUpgrader works with.
#pragma once

#include <string>

namespace corvela::upgrader {

struct TUpgradeValues {
  // The program to start; while a first program is to run, that program.
  std::u16string StartProgram;
  // The arguments after "+", joined with single blanks, for the started
  // program.
  std::u16string StartArguments;
  bool RestartTwice = false;
  // Folder part of the program path, with its trailing delimiter; empty when
  // the path has none.
  std::u16string TargetDir;
  // The program's file name as stored on disk.
  std::u16string TargetName;
  // A replacement for the target, or a first program, has been chosen.
  bool TargetReplaced = false;
  // The target, remembered while a first program runs.
  std::u16string SavedProgram;
  // The folder holding the replacement files, with its trailing delimiter.
  std::u16string TempFolder;
};

}  // namespace corvela::upgrader

// Installing the program files that wait in the temporary folder as
// file name + ".uTMP".
#pragma once

#include "upgrader/upgrade_values.h"

namespace corvela::upgrader {

// Fills TargetDir and TargetName from StartProgram.
void LocateTarget(TUpgradeValues& values);

// Moves every trusted replacement in TempFolder over its file in TargetDir.
// The first trusted replacement whose name ends in "exe", when no entry is
// there under the target's own replacement name (trusted or not), is the new
// program: with RestartTwice it becomes the first program to start
// (StartProgram, with the target kept in SavedProgram), otherwise it is
// installed under the target's name. A program that will be started is made
// executable.
void ReplaceProgramFiles(TUpgradeValues& values);

}  // namespace corvela::upgrader

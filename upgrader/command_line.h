// Reading of QXUpgrader's command line:
//   PROGRAM-PATH [+ ARGUMENT...] [FLAG]
// The path may arrive split at its blanks. Only a whole argument "+" starts
// the arguments to pass on; the flag is the last argument when it is a single
// character after the path (or after the "+"), and "1" selects the restart
// in two phases.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "upgrader/upgrade_values.h"

namespace corvela::upgrader {

// Fills StartProgram, StartArguments (the arguments after "+" joined with
// single blanks) and RestartTwice. Nothing when there is no program to start:
// no arguments, or only blank ones before "+".
std::optional<TUpgradeValues> ReadCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace corvela::upgrader

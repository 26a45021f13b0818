// Reading of QXUpgrader's command line: the program path, optionally "+" and
// the arguments to pass on, then one flag character ("1": restart twice).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "upgrader/upgrade_values.h"

namespace corvela::upgrader {

// Fills StartProgram, StartArguments and RestartTwice. Nothing when there is
// no program to start: no arguments, or only blank ones.
std::optional<TUpgradeValues> ReadCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace corvela::upgrader

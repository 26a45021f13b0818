// The entry point of CfgUpdater: makes the program's base name its text
// domain, settles the update endpoint, then either records a revision
// ("lastrev=") or runs the update.
#pragma once

#include <string>
#include <vector>

namespace corvela {

using TArguments = std::vector<std::u16string>;

// Exit code 1 without a usable endpoint or when an error reaches the entry
// point (its message goes to standard output); 0 otherwise.
int RunCfgUpdater(const TArguments& arguments);

// The endpoint from the last "UpdateURL=" argument, else from the system
// settings with the chosen update server. False when none is usable.
bool CheckUpdateURL(const TArguments& arguments);

// Records the revision of the last valid "lastrev=" argument; false when
// there is none.
bool HandleLastRevision(const TArguments& arguments);

}  // namespace corvela

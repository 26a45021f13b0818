// The staging area: the temporary folder + "QXCfgFileUpdate/", where a run
// leaves the downloaded files and deletion markers for the application.
#pragma once

#include <string>

namespace corvela {

// Computed once when the module starts; empty before and after.
const std::u16string& StagingRoot();

void StartStagingRootModule();
void StopStagingRootModule();

}  // namespace corvela

// The process-wide table of the kinds' descriptors, filled by the module's
// start-up step and freed by its shut-down.
#pragma once

#include "configfiles/cfg_file_info.h"
#include "configfiles/config_file_type.h"

namespace corvela {

// The descriptor of a kind; the null descriptor for cftUnknown. Raises
// Exception outside the module's life and for a value outside the kinds.
const TCfgFileInfoMatrix& CfgFileInfoMatrices(TQXConfigFileType kind);

void StartConfigFileTypesModule();
void StopConfigFileTypesModule();

}  // namespace corvela

// The listing of a kind in the class the application lists it with.
#pragma once

#include <memory>

#include "configfiles/config_file_type.h"
#include "configfiles/custom_config_list.h"

namespace corvela {

// A new, unloaded list of one of the six kinds of configuration file
// (`cftUnknown` has no listing): themes have a listing class of their own,
// the other kinds the general one.
std::unique_ptr<TQXCustomConfigList> MakeConfigList(TQXConfigFileType kind, bool isUser);

}  // namespace corvela

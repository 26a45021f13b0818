// The choice among equivalent update servers.
#pragma once

#include <string>

#include "persistence/collection.h"

namespace corvela {

// One server name of `servers`: the only one when there is one, empty when
// there is none. Probing among several candidates is not built yet, so
// several give the empty choice, which leaves the configured address as it is.
std::u16string SelectServer(const TStringList& servers);

}  // namespace corvela

#include "net/server_selector.h"

namespace corvela {

std::u16string SelectServer(const TStringList& servers) { return servers.Count() == 1 ? servers[0] : u""; }

}  // namespace corvela

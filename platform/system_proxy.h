// The operating system's per-user proxy setting.
#pragma once

#include <optional>
#include <string>

namespace corvela::platform {

// The proxy server list: ";"-separated entries, "http=host:port" for one
// protocol or "host:port" for all. Nothing when no proxy is set or the
// setting cannot be read.
std::optional<std::u16string> SystemProxyServerList();

// Whether the proxy is switched on; nothing when that cannot be told.
std::optional<bool> SystemProxyEnabled();

}  // namespace corvela::platform

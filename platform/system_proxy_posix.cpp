// The per-user proxy is the conventional environment setting: http_proxy
// (or HTTP_PROXY) for "http", else all_proxy (or ALL_PROXY) for everything.
// Only plain HTTP proxies qualify; a SOCKS or HTTPS proxy named there cannot
// serve as one.
#include <cstdlib>
#include <string_view>

#include "platform/system_proxy.h"
#include "util/unicode.h"

namespace corvela::platform {
namespace {

// "host:port" of a "[http://][user:password@]host[:port][/...]" value.
std::optional<std::string> HttpHostPort(std::string_view value) {
  if (const size_t scheme = value.find("://"); scheme != std::string_view::npos) {
    if (value.substr(0, scheme) != "http" && value.substr(0, scheme) != "HTTP") return std::nullopt;
    value.remove_prefix(scheme + 3);
  }
  value = value.substr(0, value.find('/'));
  if (const size_t at = value.rfind('@'); at != std::string_view::npos) value.remove_prefix(at + 1);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> FromEnvironment(const char* lower, const char* upper) {
  for (const char* name : {lower, upper})
    if (const char* value = std::getenv(name); value && *value) return HttpHostPort(value);
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> SystemProxyServerList() {
  if (const auto http = FromEnvironment("http_proxy", "HTTP_PROXY")) return u"http=" + NativeToWide(*http);
  if (const auto all = FromEnvironment("all_proxy", "ALL_PROXY")) return NativeToWide(*all);
  return std::nullopt;
}

// There is no switch apart from the setting itself.
std::optional<bool> SystemProxyEnabled() { return std::nullopt; }

}  // namespace corvela::platform

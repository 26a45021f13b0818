/*
 * Holds the update base URL, the CGI name and the CGI path in module-wide strings. InitUpdateURL
 * fills them at module start from the system settings, and module stop clears them.
 * ResolveServerURL puts the user's chosen server in place of the host of a given URL, and saves
 * that choice in the user settings when it has to pick one.
 */
#include "updater/update_endpoint.h"

#include "net/server_selector.h"
#include "settings/config_sys.h"
#include "settings/config_user.h"
#include "util/module_count.h"

namespace corvela {
namespace {

TModuleCount gModule;
std::u16string gBaseURL;
std::u16string gCGIName;
std::u16string gCGIPath;

struct TURLParts {
  std::u16string Scheme;
  std::u16string Rest;  // from the first "/" after the host on, query included
};

// Without "://" the scheme stays "http". Without a slash after the host, Rest stays "/", so the
// host is dropped in both cases.
TURLParts SplitURL(const std::u16string& url) {
  TURLParts parts{u"http", u"/"};
  size_t at = 0;
  if (const size_t separator = url.find(u"://"); separator != std::u16string::npos) {
    parts.Scheme = url.substr(0, separator);
    at = separator + 3;
  }
  const size_t slash = url.find(u'/', at);
  if (slash != std::u16string::npos) parts.Rest = url.substr(slash);
  return parts;
}

}  // namespace

const std::u16string& UpdateBaseURL() { return gBaseURL; }
const std::u16string& UpdateCGIName() { return gCGIName; }
const std::u16string& UpdateCGIPath() { return gCGIPath; }

bool InitUpdateURL(const std::u16string& url) {
  gBaseURL = url.empty() ? ConfigSys().URLCfgFileUpdate : url;
  if (gBaseURL.empty()) return false;
  // The trailing slash lets relative paths be appended directly.
  if (gBaseURL.back() != u'/') gBaseURL += u'/';
  gCGIName = ConfigSys().URLCfgFileUpdateCGI;
  if (gCGIName.empty()) return false;
  // A CGI name "upd" gives "cgi-bin/upd?", ready for a query to be appended.
  gCGIPath = u"cgi-bin/" + gCGIName + u"?";
  return true;
}

std::u16string ResolveServerURL(const std::u16string& url) {
  TQXConfigUser& user = ConfigUser();
  const TStringList& servers = ConfigSys().ServersAvailable();
  std::u16string server = user.ServerSelected;
  // A saved server that is no longer listed as available is dropped and chosen anew.
  if (!server.empty() && servers.IndexOf(server) < 0) server.clear();
  if (server.empty()) {
    server = SelectServer(servers);
    // An empty choice is kept too, so that the next run asks again.
    user.ServerSelected = server;
    user.Save();
  }
  // An empty choice would give a host-less address that can never work.
  if (server.empty()) return url;
  const TURLParts parts = SplitURL(url);
  // Only the host is replaced; the scheme and the path with its query stay.
  return parts.Scheme + u"://" + server + parts.Rest;
}

void StartUpdateEndpointModule() {
  if (gModule.Start()) InitUpdateURL(u"");
}

void StopUpdateEndpointModule() {
  if (!gModule.Stop()) return;
  gBaseURL.clear();
  gCGIName.clear();
  gCGIPath.clear();
}

}  // namespace corvela

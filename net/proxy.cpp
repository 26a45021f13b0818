/*
 * Keeps the user's named proxies and two built-in items as process-wide objects created on first
 * use, and turns a chosen item into THttpTransport settings. GlobalProxyList creates and loads the
 * list once, and Items maps an index onto a list entry or a built-in item. ApplyProxyToHttpSend
 * wipes every proxy and SOCKS field first, so nothing of an earlier item survives, then sets the
 * HTTP fields or hands SOCKS items to SetSocksProxy. IEProxyItem rebuilds its item from the
 * platform's proxy server list on every call, and FreeGlobalProxyList releases all three objects.
 */
#include "net/proxy.h"

#include <exception>
#include <memory>

#include "net/http_transport.h"
#include "persistence/data_folders.h"
#include "persistence/xml_persist.h"
#include "platform/system_proxy.h"
#include "util/boot_trace.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Listed in the order of TProxyType's values.
const TEnumType kProxyTypes{{u"ptHttp", u"ptSocks4", u"ptSocks5"}};
constexpr std::u16string_view kFileName = u"Proxy.dat";
constexpr std::u16string_view kRootName = u"Root";

std::unique_ptr<TProxyList> gProxyList;
std::unique_ptr<TProxyItem> gNoProxyItem;
std::unique_ptr<TProxyItem> gIEProxyItem;

// The entry "http=host:port" of a proxy server list, else its last entry
// without "=" (a proxy for every protocol); empty when there is neither.
std::u16string HttpEntry(std::u16string_view list) {
  std::u16string all;
  // start may reach list.size(), so an empty list or a trailing separator gives one more empty
  // entry, which is skipped. Example: "ftp=a:1;b:2 http=c:3" returns "c:3", while "ftp=a:1;b:2"
  // returns "b:2".
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find_first_of(u"; ", start);
    if (end == std::u16string_view::npos) end = list.size();
    const std::u16string entry = Trim(list.substr(start, end - start));
    start = end + 1;
    const size_t equals = entry.find(u'=');
    if (equals == std::u16string::npos) {
      // A later entry without '=' replaces an earlier one.
      if (!entry.empty()) all = entry;
    } else if (SameText(Trim(std::u16string_view(entry).substr(0, equals)), u"http")) {
      // The first entry named http, ignoring case and blanks around the name, wins at once, even
      // over a plain entry before it.
      return entry.substr(equals + 1);
    }
  }
  return all;
}

}  // namespace

const TClassInfo& TProxyItem::StaticClassInfo() {
  using T = TProxyItem;
  static const TClassInfo info(u"TProxyItem", nullptr, {
      Str(u"Name", &T::Name),
      Enum(u"ProxyType", &T::ProxyType, kProxyTypes),
      Str(u"UserName", &T::UserName),
      Str(u"Password", &T::Password),
      Str(u"Server", &T::Server),
      Str(u"Port", &T::Port),
  });
  return info;
}

void TProxyItem::Assign(const TProxyItem& source) {
  Name = source.Name;
  ProxyType = source.ProxyType;
  UserName = source.UserName;
  Password = source.Password;
  Server = source.Server;
  Port = source.Port;
}

void TProxyItem::SetSocksProxy(THttpTransport& socket) const {
  // Any type other than ptSocks4 maps to SOCKS5.
  socket.SocksType = ProxyType == TProxyType::ptSocks4 ? TSocksType::stSocks4 : TSocksType::stSocks5;
  socket.SocksIP = WideToNative(Server);
  socket.SocksPort = WideToNative(Port);
  // SOCKS4 has no authentication.
  if (ProxyType == TProxyType::ptSocks5) {
    // For SOCKS4 the credentials keep the empty values ApplyProxyToHttpSend has just set.
    socket.SocksUsername = WideToNative(UserName);
    socket.SocksPassword = WideToNative(Password);
  }
}

const TClassInfo& TProxyList::StaticClassInfo() {
  static const TClassInfo info(u"TProxyList", nullptr, {});
  return info;
}

TProxyItem& TProxyList::Items(int index) {
  // Other indexes, such as -1 from IndexOf, give the no-proxy item instead of failing.
  if (index >= 0 && index < Count()) return ItemAt(index);
  return index == kIEProxyIndex ? IEProxyItem() : NoProxyItem();
}

int TProxyList::IndexOf(std::u16string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (ItemAt(i).Name == name) return i;
  return -1;
}

bool TProxyList::Load() { return LoadFromFile(GetConfigFilePath(kFileName)); }

bool TProxyList::LoadFromFile(const std::u16string& fileName) {
  // Cleared first, so the file's entries do not follow the old ones.
  Clear();
  bool loaded = false;
  try {
    loaded = ReadObjectXmlFile(*this, fileName, kRootName, true);
  } catch (const std::exception&) {
  }
  // A file read only in part must not leave half an item behind.
  if (!loaded) Clear();
  return loaded;
}

bool TProxyList::Save() { return SaveToFile(GetConfigFilePath(kFileName)); }

bool TProxyList::SaveToFile(const std::u16string& fileName) {
  return WriteObjectXmlFile(*this, fileName, kRootName, true);
}

TProxyList& GlobalProxyList() {
  // The list is created once even when loading fails; it then stays empty, and the file is not
  // read again.
  if (gProxyList) return *gProxyList;
  WriteBootTrace(u"before GlobalProxyList");
  gProxyList = std::make_unique<TProxyList>();
  gProxyList->Load();
  WriteBootTrace(u"after GlobalProxyList");
  return *gProxyList;
}

void FreeGlobalProxyList() {
  gProxyList.reset();
  gNoProxyItem.reset();
  gIEProxyItem.reset();
}

TProxyItem& NoProxyItem() {
  if (!gNoProxyItem) {
    gNoProxyItem = std::make_unique<TProxyItem>();
    gNoProxyItem->Name = u"Use no Proxy";
  }
  return *gNoProxyItem;
}

TProxyItem& IEProxyItem() {
  // Replacing the pointer frees the item of the previous call.
  gIEProxyItem = std::make_unique<TProxyItem>();
  gIEProxyItem->Name = u"Use IE Proxy";
  // A missing system list reads as empty and leaves Server empty, which ApplyProxyToHttpSend
  // treats as a direct connection.
  const std::u16string entry = HttpEntry(platform::SystemProxyServerList().value_or(u""));
  if (!entry.empty()) {
    // Server is the part before the first colon and Port the part after it: "proxy:8080" gives
    // "proxy" and "8080". Without a colon, the whole entry is the server and Port stays empty.
    const size_t colon = entry.find(u':');
    gIEProxyItem->Server = Trim(std::u16string_view(entry).substr(0, colon));
    if (colon != std::u16string::npos) gIEProxyItem->Port = Trim(std::u16string_view(entry).substr(colon + 1));
  }
  return *gIEProxyItem;
}

bool IsIEProxyEnabled() { return platform::SystemProxyEnabled().value_or(true); }

void ApplyProxyToHttpSend(const TProxyItem* item, THttpTransport* http) {
  if (!http) return;
  http->ProxyHost.clear();
  http->ProxyPort.clear();
  http->ProxyUser.clear();
  http->ProxyPass.clear();
  http->SocksIP.clear();
  http->SocksPort.clear();
  http->SocksUsername.clear();
  http->SocksPassword.clear();
  if (!item || item->Server.empty()) return;
  // Both SOCKS types leave the HTTP proxy fields empty.
  if (item->ProxyType != TProxyType::ptHttp) return item->SetSocksProxy(*http);
  http->ProxyHost = WideToNative(item->Server);
  http->ProxyPort = WideToNative(item->Port);
  http->ProxyUser = WideToNative(item->UserName);
  http->ProxyPass = WideToNative(item->Password);
}

}  // namespace corvela

// The user's named proxies ("Proxy.dat"), the two built-in choices "Use no
// Proxy" and "Use IE Proxy" (the system's per-user proxy), and how an item
// becomes transport settings.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/collection.h"

namespace corvela {

class THttpTransport;

enum class TProxyType : uint8_t { ptHttp, ptSocks4, ptSocks5 };

class TProxyItem : public TCollectionItem {
  QX_PERSISTENT_CLASS()

 public:
  // Copies the texts and the type.
  void Assign(const TProxyItem& source);
  // Writes the item's SOCKS settings into the transport.
  void SetSocksProxy(THttpTransport& socket) const;

  std::u16string Name;
  TProxyType ProxyType = TProxyType::ptHttp;
  std::u16string UserName;
  std::u16string Password;
  // Empty: no proxy.
  std::u16string Server;
  std::u16string Port;
};

class TProxyList : public TOwnedCollection<TProxyItem> {
  QX_PERSISTENT_CLASS()

 public:
  // The index of the system-proxy item.
  static constexpr int kIEProxyIndex = INT32_MAX;

  // A list entry for 0 <= index < Count(), the system-proxy item for
  // kIEProxyIndex, else the no-proxy item.
  TProxyItem& Items(int index);
  // Replaces the content of the list entry at `index`.
  void SetItems(int index, const TProxyItem& source) { ItemAt(index).Assign(source); }
  // Index of the first entry named exactly `name`; -1 when none.
  int IndexOf(std::u16string_view name) const;

  bool Load();
  // Empties the list, then reads the file; false when it cannot be read or
  // decoded, or its root is not "Root".
  bool LoadFromFile(const std::u16string& fileName);
  bool Save();
  bool SaveToFile(const std::u16string& fileName);
};

// The process-wide list, loaded from "Proxy.dat" on first use.
TProxyList& GlobalProxyList();
// Frees the list and the two built-in items; called at program end.
void FreeGlobalProxyList();

// "Use no Proxy": a direct connection.
TProxyItem& NoProxyItem();
// "Use IE Proxy", built anew from the system's setting on every call; the
// item of the previous call is gone then.
TProxyItem& IEProxyItem();
// Whether the system proxy is switched on; true when that cannot be told.
bool IsIEProxyEnabled();

// Clears the transport's proxy and SOCKS settings, then sets those of the
// item (none for a null item or one without server).
void ApplyProxyToHttpSend(const TProxyItem* item, THttpTransport* http);

}  // namespace corvela

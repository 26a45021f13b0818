#include "util/translate.h"

#include <map>
#include <memory>
#include <mutex>

#include "util/message_catalogue.h"
#include "util/paths.h"

namespace corvela {
namespace {

// No catalogue (none found, or refused) is held as null.
using TCataloguePtr = std::shared_ptr<const TMessageCatalogue>;

struct TCatalogueSource {
  std::u16string Folder;
  std::u16string Extension;
  TCatalogueReader Reader;
  std::map<std::u16string, TCataloguePtr, std::less<>> Loaded;
};

// Guards the source, the default domain and the loading of catalogues; a
// loaded catalogue is never changed, so lookups in it need no lock.
std::mutex gLock;
TCatalogueSource gSource;
std::u16string gDefaultDomain;

TCataloguePtr Load(std::u16string_view domain) {
  // The domain becomes part of a path: only a plain file name may.
  if (!gSource.Reader || !IsPlainFileName(domain)) return nullptr;
  try {
    const std::optional<std::string> bytes =
        gSource.Reader(gSource.Folder + std::u16string(domain) + gSource.Extension);
    if (!bytes) return nullptr;
    std::optional<TMessageCatalogue> catalogue = TMessageCatalogue::Parse(*bytes);
    if (!catalogue) return nullptr;
    return std::make_shared<const TMessageCatalogue>(std::move(*catalogue));
  } catch (...) {
    // A text must come back whatever happens; untranslated it still reads.
    return nullptr;
  }
}

TCataloguePtr CatalogueOf(std::u16string_view domain) {
  if (domain.empty()) return nullptr;
  const auto found = gSource.Loaded.find(domain);
  if (found != gSource.Loaded.end()) return found->second;
  TCataloguePtr catalogue = Load(domain);
  gSource.Loaded.emplace(std::u16string(domain), catalogue);
  return catalogue;
}

// In the default domain when `domain` is nothing.
std::u16string TranslateIn(std::optional<std::u16string_view> domain, std::u16string_view text) {
  TCataloguePtr catalogue;
  {
    std::lock_guard lock(gLock);
    catalogue = CatalogueOf(domain.value_or(gDefaultDomain));
  }
  if (catalogue && !text.empty())
    if (std::optional<std::u16string> translation = catalogue->Find(text)) return std::move(*translation);
  return std::u16string(text);
}

}  // namespace

std::u16string Translate(std::u16string_view text) { return TranslateIn(std::nullopt, text); }

std::u16string TranslateInDomain(std::u16string_view domain, std::u16string_view text) {
  return TranslateIn(domain, text);
}

void SetDefaultTextDomain(std::u16string_view domain) {
  std::lock_guard lock(gLock);
  gDefaultDomain = domain;
}

void SetCatalogueSource(std::u16string_view folder, std::u16string_view extension, TCatalogueReader reader) {
  std::lock_guard lock(gLock);
  gSource = {std::u16string(folder), std::u16string(extension), std::move(reader), {}};
}

void ClearCatalogueSource() { SetCatalogueSource(u"", u"", nullptr); }

}  // namespace corvela

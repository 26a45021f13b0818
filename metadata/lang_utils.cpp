#include "metadata/lang_utils.h"

#include "persistence/data_cipher.h"
#include "persistence/data_folders.h"
#include "platform/files.h"
#include "util/boot_trace.h"
#include "util/message_catalogue.h"
#include "util/module_count.h"
#include "util/translate.h"

namespace corvela {
namespace {

TModuleCount gModule;

// The enciphered form adds at most a trailer and two blocks of fill.
constexpr size_t kMaxStoredSize = TMessageCatalogue::kMaxSize + 64;

}  // namespace

std::optional<std::string> ReadCatalogueFile(const std::u16string& path) {
  // One byte over the limit tells a file that is too large; a FIFO or
  // device is refused without blocking.
  std::string stored;
  if (!platform::ReadFilePrefix(path, kMaxStoredSize + 1, stored) || stored.size() > kMaxStoredSize)
    return std::nullopt;
  if (TMessageCatalogue::HasMagic(stored)) return stored;
  // Deciphering only, never the repair or backup restore of settings files:
  // a catalogue that does not read is simply not used.
  std::optional<std::string> plain = DecodeData(stored);
  if (!plain || !TMessageCatalogue::HasMagic(*plain)) return std::nullopt;
  return plain;
}

void StartLangUtilsModule() {
  if (!gModule.Start()) return;
  WriteBootTrace(u"before QXLangUtils");
  SetCatalogueSource(GetConfigFolder(), u".dat", ReadCatalogueFile);
  WriteBootTrace(u"after QXLangUtils");
}

void StopLangUtilsModule() {
  if (gModule.Stop()) ClearCatalogueSource();
}

}  // namespace corvela

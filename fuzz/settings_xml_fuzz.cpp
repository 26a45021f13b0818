// The XML of the persisted settings objects (system and user settings,
// update state, update log, proxy list) as their files hold it once
// deciphered. Whatever loads must save to a text that loads to the same
// object: saved once more, it gives the same text.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "net/proxy.h"
#include "persistence/xml_persist.h"
#include "settings/config_sys.h"
#include "settings/config_user.h"
#include "updater/records/cfg_file_update.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

std::u16string Saved(TQXCustomConfig& config) {
  auto document = CreateXmlDocument(config.GetRootName());
  config.SaveToXmlNode(DocumentRoot(*document));
  return XmlToText(*document, false);
}

// The steps of TQXCustomConfig::LoadFromFile after the storage: false when
// the text is no document.
bool Loaded(TQXCustomConfig& config, std::u16string_view text) {
  auto document = CreateXmlDocument(config.GetRootName());
  if (!XmlFromText(*document, text)) return false;
  config.LoadFromXmlNode(DocumentRoot(*document));
  return true;
}

// `make` gives a new object of the class under test.
template <class TMake>
void CheckConfig(std::u16string_view text, const TMake& make) {
  auto config = make();
  try {
    if (!Loaded(*config, text)) return;
  } catch (const Exception&) {
    // A value the reader refuses: the file's load fails and restores the
    // backup, so the half-read object is never saved.
    return;
  }
  const std::u16string saved = Saved(*config);
  auto again = make();
  FUZZ_CHECK(Loaded(*again, saved));
  FUZZ_CHECK(Saved(*again) == saved);
}

void CheckProxyList(std::u16string_view text) {
  TProxyList list;
  try {
    if (!ReadObjectXml(list, text, u"Root")) return;
  } catch (const Exception&) {
    // The file's reader empties such a list.
    return;
  }
  const std::u16string saved = WriteObjectXml(list, u"Root");
  TProxyList again;
  FUZZ_CHECK(ReadObjectXml(again, saved, u"Root"));
  FUZZ_CHECK(again.Count() == list.Count());
  FUZZ_CHECK(WriteObjectXml(again, u"Root") == saved);
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  fuzz::StartModules();
  if (size == 0) return 0;
  // The first byte picks the object, as each file holds one.
  const std::u16string text = Utf8ToWide(fuzz::Bytes(data + 1, size - 1));
  switch (data[0] % 5) {
    case 0:
      CheckConfig(text, [] { return std::make_unique<TQXConfigSys>(); });
      break;
    case 1:
      CheckConfig(text, [] { return std::make_unique<TQXConfigUser>(); });
      break;
    case 2:
      CheckConfig(text, [] { return std::make_unique<TQXConfigCfgFileUpdate>(u""); });
      break;
    case 3:
      CheckConfig(text, [] { return std::make_unique<TQXConfigCfgFileUpdateLogsWrapper>(u"CFUpdateDlLogs.dat"); });
      break;
    default:
      CheckProxyList(text);
  }
  return 0;
}

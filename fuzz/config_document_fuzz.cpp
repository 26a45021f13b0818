// A configuration-file document: the full load of a generic kind and of a
// theme, and the header-only scan that folder listings make of a file.
// A document that loads saves to a text that loads to the same document,
// and the scan of that text finds the header the full load read.
#include <memory>

#include "configfiles/custom_config_file.h"
#include "configfiles/independent_config_list.h"
#include "configfiles/theme_config_file.h"
#include "fuzz/file_io.h"
#include "fuzz/fuzz_support.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

void WriteStored(const std::filesystem::path& path, std::u16string_view text) {
  fuzz::WriteStored(path, WideToUtf8(text));
}

// The saved text without the stamp of the save's time.
std::u16string Unstamped(std::u16string_view saved) {
  TXmlDocument document;
  FUZZ_CHECK(XmlFromText(document, saved));
  DocumentRoot(document).child("Desc").remove_attribute("DateModified");
  return XmlToText(document, false);
}

std::unique_ptr<TIndependentConfigItem> ScannedHeader(const std::filesystem::path& path) {
  TIndependentConfigList list;
  TXmlDocument xml;
  return list.LoadFileDesc(fuzz::Wide(path), xml);
}

template <class TFile>
void CheckDocument(const std::filesystem::path& folder, std::u16string_view text) {
  TFile file;
  try {
    file.LoadFromString(text, u"Doc");
  } catch (const Exception&) {
    return;
  }
  const std::u16string saved = file.SaveToString(u"Doc");
  TFile again;
  again.LoadFromString(saved, u"Doc");
  FUZZ_CHECK(again.Title() == file.Title() && again.Category() == file.Category() &&
             again.Creator() == file.Creator() && again.Data() == file.Data() && again.Source() == file.Source() &&
             again.Subject() == file.Subject() && again.Memo() == file.Memo() &&
             again.DependedModule() == file.DependedModule());
  FUZZ_CHECK(Unstamped(again.SaveToString(u"Doc")) == Unstamped(saved));

  const auto path = folder / "Doc.qxs";
  WriteStored(path, saved);
  const auto header = ScannedHeader(path);
  FUZZ_CHECK(header != nullptr);
  FUZZ_CHECK(header->Name() == u"Doc" && header->Title() == file.Title() && header->Category() == file.Category() &&
             header->Creator() == file.Creator() && header->Data() == file.Data() &&
             header->Source() == file.Source() && header->Subject() == file.Subject());
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  const std::filesystem::path& folder = fuzz::StartModules();
  if (size == 0) return 0;
  const std::u16string text = Utf8ToWide(fuzz::Bytes(data + 1, size - 1));
  // Any file in a listed folder is scanned, whatever it holds.
  const auto path = folder / "Any.qxs";
  WriteStored(path, text);
  if (const auto header = ScannedHeader(path)) FUZZ_CHECK(header->Name() == u"Any");
  // The first byte picks the class, as a file's kind does.
  if (data[0] % 2 == 0) CheckDocument<TQXCustomConfigFile>(folder, text);
  else CheckDocument<TThemeConfigFile>(folder, text);
  return 0;
}

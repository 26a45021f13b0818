// A folder's "index.dat": the index form and the older XML listing it
// replaces. The sections read back from the index text they give, and a
// listing once written reads and writes again unchanged.
#include "configfiles/config_list_mem_ini.h"
#include "configfiles/independent_config_list.h"
#include "fuzz/file_io.h"
#include "fuzz/fuzz_support.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

void CheckIndexText(std::string_view text) {
  TQXConfigListMemIni ini;
  if (!ini.LoadFromText(text)) return;
  const std::string written = WideToUtf8(ini.Text());
  TQXConfigListMemIni again;
  FUZZ_CHECK(again.LoadFromText(written));
  FUZZ_CHECK(again.Count() == ini.Count());
  for (int i = 0; i < ini.Count(); ++i) FUZZ_CHECK(again.Sections(i).Lines() == ini.Sections(i).Lines());
}

bool SameItems(const TIndependentConfigList& a, const TIndependentConfigList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TIndependentConfigItem& x = a.Items(i);
    const TIndependentConfigItem& y = b.Items(i);
    if (x.Name() != y.Name() || x.Title() != y.Title() || x.Category() != y.Category() ||
        x.Creator() != y.Creator() || x.Data() != y.Data() || x.Source() != y.Source() ||
        x.Subject() != y.Subject() || x.Version() != y.Version() || x.DateCreated() != y.DateCreated() ||
        x.DateModified() != y.DateModified())
      return false;
  }
  return true;
}

void CheckListing(const std::filesystem::path& folder, std::string_view bytes) {
  const auto file = folder / "index.dat";
  fuzz::WriteStored(file, bytes);
  TIndependentConfigList list;
  try {
    list.LoadFromFile(fuzz::Wide(file));
  } catch (const Exception&) {
    // Neither form: the file stays for the folder scan to replace.
    return;
  }
  // Written once, the listing is in index form; from then on it keeps.
  const auto first = folder / "first.dat";
  list.SaveToFile(fuzz::Wide(first));
  TIndependentConfigList written;
  written.LoadFromFile(fuzz::Wide(first));
  FUZZ_CHECK(written.Count() == list.Count());
  const auto second = folder / "second.dat";
  written.SaveToFile(fuzz::Wide(second));
  TIndependentConfigList again;
  again.LoadFromFile(fuzz::Wide(second));
  FUZZ_CHECK(SameItems(written, again));
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  const std::filesystem::path& folder = fuzz::StartModules();
  const std::string_view bytes = fuzz::Bytes(data, size);
  CheckIndexText(bytes);
  CheckListing(folder, bytes);
  return 0;
}

// A kind's "user.dat" of usage data. Data that loads saves to a file that
// loads to the same records.
#include "configfiles/custom_config_data.h"
#include "fuzz/file_io.h"
#include "fuzz/fuzz_support.h"
#include "util/exception.h"

namespace corvela {
namespace {

bool SameRecords(TQXCustomConfigListData& a, TQXCustomConfigListData& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TQXCustomConfigItemData& x = a.GetItemFromIndex(i);
    const TQXCustomConfigItemData& y = b.GetItemFromIndex(i);
    if (a.Names(i) != b.Names(i) || x.Favorite() != y.Favorite() || x.Pinned() != y.Pinned() ||
        x.UsedCount() != y.UsedCount() || x.LastUse() != y.LastUse())
      return false;
  }
  return true;
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  const std::filesystem::path& folder = fuzz::StartModules();
  const auto file = folder / "user.dat";
  fuzz::WriteStored(file, fuzz::Bytes(data, size));
  TQXCustomConfigListData usage(nullptr);
  try {
    usage.LoadFromFile(fuzz::Wide(file));
  } catch (const Exception&) {
    FUZZ_CHECK(usage.Count() == 0);
    return 0;
  }
  const auto saved = folder / "saved.dat";
  usage.SaveToFile(fuzz::Wide(saved));
  TQXCustomConfigListData again(nullptr);
  again.LoadFromFile(fuzz::Wide(saved));
  // Records that hold nothing are dropped by the save.
  FUZZ_CHECK(SameRecords(usage, again));
  const auto resaved = folder / "resaved.dat";
  again.SaveToFile(fuzz::Wide(resaved));
  FUZZ_CHECK(fuzz::FileBytes(resaved) == fuzz::FileBytes(saved));
  return 0;
}

// The metadata files: the shipped "FieldDefsSys.dat" and the user's
// "FieldDefsUser.dat" of differences from it. A file that loads saves to one
// that loads and saves to the same bytes.
#include "fuzz/file_io.h"
#include "fuzz/fuzz_support.h"
#include "metadata/item_metadata_manager.h"
#include "util/exception.h"

namespace corvela {
namespace {

// A small shipped state for the user files to differ from.
constexpr char kShipped[] =
    "<MetaData><FieldsRef><Field Name=\"title\" FieldType=\"ftString\"/>"
    "<Field Name=\"year\" Flags=\"E\" FieldType=\"ftInteger\"/><Field Name=\"notes\" FieldType=\"ftString\"/>"
    "</FieldsRef><TemplatesRef><Template ImageIndex=\"0\" Index=\"0\" Name=\"Generic\" Title=\"Generic\">"
    "<Field Name=\"title\" Group=\"Main\" Title=\"Title\"/><Field Name=\"year\" Group=\"Main\" Title=\"Year\"/>"
    "</Template><Template ImageIndex=\"3\" Index=\"1\" Name=\"Book\" Title=\"Book\">"
    "<Field Name=\"notes\" Group=\"More\" Title=\"Notes\" Flags=\"V\"/></Template></TemplatesRef>"
    "<FieldsNote><Field Name=\"content\" FieldType=\"ftString\"/></FieldsNote><TemplatesNote/><FieldsMind/>"
    "<TemplatesMind/></MetaData>\n";

// Tells a run which file it reads: the loader and saver to call, and whether the shipped system
// file must be loaded first.
struct TMode {
  bool (TItemMetaDataManager::*Load)(const std::u16string&);
  bool (TItemMetaDataManager::*Save)(const std::u16string&);
  bool OverShipped;
};

bool Loaded(TItemMetaDataManager& manager, const TMode& mode, const std::filesystem::path& file) {
  // User files hold only differences, so the shipped state has to be in place before they can
  // load.
  if (mode.OverShipped) FUZZ_CHECK(manager.LoadFileSys());
  return (manager.*mode.Load)(fuzz::Wide(file));
}

void CheckFile(const std::filesystem::path& folder, std::string_view bytes, const TMode& mode) {
  const auto file = folder / "input.dat";
  fuzz::WriteStored(file, bytes);
  TItemMetaDataManager manager;
  try {
    // Input that fails to load, or throws, is not checked any further.
    if (!Loaded(manager, mode, file)) return;
  } catch (const Exception&) {
    return;
  }
  // The input itself may not be in canonical form, so the byte comparison is made between the
  // first save and the second save.
  const auto saved = folder / "saved.dat";
  FUZZ_CHECK((manager.*mode.Save)(fuzz::Wide(saved)));
  TItemMetaDataManager again;
  FUZZ_CHECK(Loaded(again, mode, saved));
  const auto resaved = folder / "resaved.dat";
  FUZZ_CHECK((again.*mode.Save)(fuzz::Wide(resaved)));
  FUZZ_CHECK(fuzz::FileBytes(resaved) == fuzz::FileBytes(saved));
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  const std::filesystem::path& folder = fuzz::StartModules();
  // Runs once per process. It writes kShipped as the system file, which LoadFileSys in user mode
  // then reads.
  static const bool shipped = [] {
    const std::filesystem::path metaFolder = WideToNative(MetaDataFolder());
    std::filesystem::create_directories(metaFolder);
    fuzz::WriteStored(metaFolder / WideToNative(TItemMetaDataManager::kSysFileName), kShipped);
    return true;
  }();
  // With no bytes there is no mode byte to pick from.
  if (size == 0 || !shipped) return 0;
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
  // The first byte picks the file, as its name does.
  static const TMode kSystem{&TItemMetaDataManager::LoadFromFileSys, &TItemMetaDataManager::SaveToFileSys, false};
  static const TMode kUser{&TItemMetaDataManager::LoadFromFileUser, &TItemMetaDataManager::SaveToFileUser, true};
  // An even first byte selects the system file; 0x03 selects the user file, loaded over the
  // shipped state.
  CheckFile(folder, bytes, data[0] % 2 == 0 ? kSystem : kUser);
  return 0;
}

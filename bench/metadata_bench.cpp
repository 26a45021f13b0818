// Loading, merging and saving the metadata of three item kinds (200 field
// definitions and 50 templates of 40 fields each per kind, with a user file
// of differences) next to reading and writing the same stored bytes bare.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "metadata/item_metadata_manager.h"
#include "persistence/storage.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

constexpr int kFields = 200;
constexpr int kTemplates = 50;
constexpr int kTemplateFields = 40;
constexpr TQXFrameType kKinds[] = {TQXFrameType::ftNote, TQXFrameType::ftRef, TQXFrameType::ftMind};

const std::filesystem::path& Folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("metadata_bench." + std::to_string(::getpid()));
  return path;
}

std::u16string Number(int i) { return Utf8ToWide(std::to_string(i)); }

std::u16string SysFile() { return MetaDataFolder() + TItemMetaDataManager::kSysFileName; }
std::u16string UserFile() { return MetaDataFolder() + TItemMetaDataManager::kUserFileName; }
// Where the measured run writes the system state, so that every run reads
// the same shipped file.
std::u16string SysCopy() { return MetaDataFolder() + u"FieldDefsSys.copy.dat"; }

void FillShipped(TItemMetaDataManager& manager) {
  for (const TQXFrameType kind : kKinds) {
    TMetaFieldDefs& defs = manager.FieldDefs(kind);
    for (int i = 0; i < kFields; ++i) defs.Add(u"field" + Number(i)).SetFieldType(TFieldType(1 + i % 10));
    TMetaTemplates& templates = manager.Templates(kind);
    for (int t = 0; t < kTemplates; ++t) {
      TMetaTemplate& tmpl = templates.Add(u"Template" + Number(t));
      tmpl.SetTitle(u"Template title " + Number(t));
      tmpl.SetImageIndex(t % 12);
      for (int i = 0; i < kTemplateFields; ++i) {
        TMetaFieldTmpl& field = tmpl.Add(u"field" + Number((t * 7 + i) % kFields));
        field.SetGroup(u"Group " + Number(i / 10));
        field.SetTitle(u"Field title " + Number(i));
        field.SetVisible(i % 9 != 0);
      }
    }
  }
}

// A user's changes: in every fifth template a new title, a field moved
// within its group, one shown and an own field; one own template per kind.
void ChangeAsAUser(TItemMetaDataManager& manager) {
  for (const TQXFrameType kind : kKinds) {
    manager.FieldDefs(kind).Add(u"__own");
    TMetaTemplates& templates = manager.Templates(kind);
    for (int t = 0; t < kTemplates; t += 5) {
      TMetaTemplate& tmpl = templates.TemplateByIndex(t);
      tmpl.SetTitle(u"Changed " + Number(t));
      tmpl.Move(3, 1);
      tmpl.FieldByIndex(9).SetVisible(true);
      TMetaFieldTmpl& own = tmpl.Add(u"__own");
      own.SetGroup(u"Mine");
      own.SetTitle(u"Own field");
    }
    TMetaTemplate& mine = templates.Add(u"_Mine");
    mine.SetTitle(u"Mine");
    for (int i = 0; i < kTemplateFields; ++i) mine.Add(u"field" + Number(i)).SetTitle(u"Title " + Number(i));
  }
}

bool WriteFiles() {
  std::filesystem::create_directories(WideToUtf8(MetaDataFolder()));
  TItemMetaDataManager shipped;
  FillShipped(shipped);
  if (!shipped.SaveFileSys()) return false;
  TItemMetaDataManager user;
  if (!user.LoadFileSys()) return false;
  ChangeAsAUser(user);
  return user.SaveFileUser();
}

void BM_LoadMergeSave(benchmark::State& state) {
  for (auto _ : state) {
    TItemMetaDataManager manager;
    if (!manager.Load() || !manager.SaveToFileSys(SysCopy()) || !manager.SaveFileUser())
      state.SkipWithError("metadata could not be loaded or saved");
  }
}

void BM_BareReadWrite(benchmark::State& state) {
  std::string sys, user;
  for (auto _ : state) {
    if (!ReadDataFile(SysFile(), sys, true) || !ReadDataFile(UserFile(), user, true) ||
        !WriteDataFile(SysCopy(), sys, true) || !WriteDataFile(UserFile(), user, true))
      state.SkipWithError("files could not be read or written");
  }
  state.counters["bytes"] = static_cast<double>(sys.size() + user.size());
}

BENCHMARK(BM_LoadMergeSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("XDG_DATA_HOME", Folder().c_str(), 1);
  int result = 1;
  if (WriteFiles()) {
    // The shipped state is loaded once per process, as in the application.
    SystemDefaults();
    result = bench::RunWithRatios(argc, argv, {{"BM_LoadMergeSave", "BM_BareReadWrite", "the bare round trip"}});
  }
  FreeSystemDefaults();
  std::filesystem::remove_all(Folder());
  return result;
}

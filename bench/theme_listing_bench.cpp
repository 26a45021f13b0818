// Listing a folder of 10,000 themes with bodies of about 2 KiB: the
// header-only scan next to reading and deciphering every file whole (all a
// scan cannot do without, as the files are small), and loading the same
// listing from its index file next to the scan it saves.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/ratio_reporter.h"
#include "configfiles/theme_config_file.h"
#include "persistence/storage.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

constexpr int kThemes = 10000;
// Skin lines of 48 characters, 2 KiB of body with their elements.
constexpr int kSkinLines = 32;

const bench::TBenchFolder& Folder() {
  static const bench::TBenchFolder folder("theme_listing_bench");
  return folder;
}

std::u16string IndexFileName() { return Folder().Name() + u"index.dat"; }

std::vector<std::u16string>& ThemeFileNames() {
  static std::vector<std::u16string> names;
  return names;
}

std::u16string Number(int i) { return Utf8ToWide(std::to_string(i)); }

// The themes, saved by the theme class itself, and their index.
bool WriteFolder() {
  TThemeConfigFile theme;
  theme.SetCreator(u"Corvela team");
  theme.SetCategory(u"Dark");
  theme.Colors().SetColorForm(0x202020);
  theme.Colors().SetColorText(0xE0E0E0);
  theme.FontsMain().SetName(u"Tahoma");
  theme.FontsMain().SetSize(8);
  theme.FontsTree().SetName(u"Verdana");
  theme.FontsTree().SetSize(8);
  theme.SetSpSkinClassName(u"TSpTBXSkin");
  theme.SpSkinIniStrings().Add(u"[Skin]");
  for (int i = 1; i < kSkinLines; ++i)
    theme.SpSkinIniStrings().Add(u"Item" + Number(1000 + i) + u".Normal=clBtnFace, clWindowText, 3, 0x00F0F0F0");
  for (int i = 0; i < kThemes; ++i) {
    theme.SetTitle(u"Theme " + Number(i));
    ThemeFileNames().push_back(Folder().Name() + u"theme-" + Number(i) + u".qxm");
    theme.SaveToFile(ThemeFileNames().back());
  }
  bench::TFolderList list;
  list.LoadFromFolder(Folder().Name(), u".qxm");
  if (list.Count() != kThemes) return false;
  list.SaveToFile(IndexFileName());
  return true;
}

void BM_ScanThemeFolder(benchmark::State& state) {
  bench::TFolderList list;
  for (auto _ : state) list.LoadFromFolder(Folder().Name(), u".qxm");
  state.counters["items"] = list.Count();
}

void BM_LoadThemeIndex(benchmark::State& state) {
  bench::TFolderList list;
  for (auto _ : state) list.LoadFromFile(IndexFileName());
  state.counters["items"] = list.Count();
}

void BM_ReadAndDecipherThemes(benchmark::State& state) {
  std::string bytes;
  size_t plainBytes = 0;
  for (auto _ : state) {
    plainBytes = 0;
    for (const std::u16string& name : ThemeFileNames()) {
      benchmark::DoNotOptimize(ReadDataFile(name, bytes, true));
      plainBytes += bytes.size();
    }
  }
  state.counters["plain_bytes_per_file"] = static_cast<double>(plainBytes) / kThemes;
}

BENCHMARK(BM_ScanThemeFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadThemeIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndDecipherThemes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!WriteFolder()) return 1;
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_ScanThemeFolder", "BM_ReadAndDecipherThemes", "reading and deciphering every file whole"},
       {"BM_LoadThemeIndex", "BM_ScanThemeFolder", "the header scan"}});
}

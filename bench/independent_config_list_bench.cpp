// Listing a folder of 2,000 configuration files whose bodies are large:
// the header-only scan next to reading every file whole, which is what a
// scan would cost if it parsed nothing but still read everything.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_folder.h"
#include "bench/ratio_reporter.h"
#include "persistence/storage.h"
#include "platform/files.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

constexpr int kFiles = 2000;
constexpr size_t kBodyChars = 100 * 1024;

const bench::TBenchFolder& Folder() {
  static const bench::TBenchFolder folder("independent_config_list_bench");
  return folder;
}

bool WriteFolder() {
  const std::u16string body(kBodyChars, u'x');
  for (int i = 0; i < kFiles; ++i) {
    const std::u16string name = u"style-" + Utf8ToWide(std::to_string(i));
    const std::u16string text =
        u"<QXConfigStyle><Desc DateModified=\"2024-05-02 10:20:30\" DateCreated=\"2024-05-01\" "
        u"Title=\"Style " +
        name + u"\" Version=\"200\"/><Def><Text>" + body + u"</Text></Def></QXConfigStyle>\n";
    if (!WriteTextFile(Folder().Name() + name + u".qxs", text, true)) return false;
  }
  return true;
}

void BM_ScanFolder(benchmark::State& state) {
  bench::TFolderList list;
  for (auto _ : state) list.LoadFromFolder(Folder().Name(), u".qxs");
  state.counters["items"] = list.Count();
}

void BM_ReadEveryFileWhole(benchmark::State& state) {
  std::u16string text;
  for (auto _ : state) {
    for (const std::u16string& name : platform::FindFiles(Folder().Name(), u".qxs"))
      benchmark::DoNotOptimize(ReadTextFile(Folder().Name() + name, text, true));
  }
}

BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryFileWhole)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!WriteFolder()) return 1;
  return bench::RunWithRatios(argc, argv, {{"BM_ScanFolder", "BM_ReadEveryFileWhole", "reading every file whole"}});
}

// The index file of a folder listing at the size of a large folder (20,000
// files): loading it next to the bare storage read of the same file, saving
// it; and the heap that the largest hostile index taken costs, made of
// nothing but empty sections.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "configfiles/config_list_mem_ini.h"
#include "persistence/storage.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

// Twenty thousand sections of seven key lines each, so a filled index holds 140,000 lines.
constexpr int kItems = 20000;

// The path is built once per process, and the process id in its name keeps two runs at the same
// time apart. Every benchmark and main therefore name the same file.
std::u16string IndexFileName() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("config_list_mem_ini_bench." + std::to_string(::getpid()) + ".dat");
  return Utf8ToWide(path.string());
}

// Only Name and Title change with the number. For i = 42 they end in "-42" and "edition 42", so no
// two sections are alike.
void FillIndex(TQXConfigListMemIni& ini) {
  for (int i = 0; i < kItems; ++i) {
    const std::u16string number = Utf8ToWide(std::to_string(i));
    TStringList& section = ini.AddSection();
    section.Add(u"Creator=Some Author");
    section.Add(u"Category=Humanities");
    section.Add(u"DateCreated=2024-05-01 10:20:30");
    section.Add(u"DateModified=2024-05-02 10:20:30");
    section.Add(u"Name=american-psychological-association-" + number);
    section.Add(u"Title=American Psychological Association, edition " + number);
    section.Add(u"Version=200");
  }
}

// The index is filled outside the loop, so only serializing and writing are timed. Each iteration
// overwrites the file that main created.
void BM_SaveIndex(benchmark::State& state) {
  TQXConfigListMemIni ini;
  FillIndex(ini);
  for (auto _ : state) benchmark::DoNotOptimize(ini.SaveToFile(IndexFileName()));
}

// This is the baseline for the load: the same file read as text with no parsing. The buffer is
// reused, and the counter reports the length of the last read.
void BM_ReadIndexFile(benchmark::State& state) {
  std::u16string text;
  for (auto _ : state) benchmark::DoNotOptimize(ReadTextFile(IndexFileName(), text, true));
  state.counters["text_chars"] = static_cast<double>(text.size());
}

// One object is loaded again in each iteration. The counter reports the section count that the
// last load left.
void BM_LoadIndex(benchmark::State& state) {
  TQXConfigListMemIni ini;
  for (auto _ : state) benchmark::DoNotOptimize(ini.LoadFromFile(IndexFileName()));
  state.counters["sections"] = ini.Count();
}

// glibc's mallinfo2 reports in uordblks the bytes that malloc currently has handed out.
size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_LoadHostileIndexText(benchmark::State& state) {
  // The loop below repeats "[]\n" while another three characters still fit under kMaxTextLength.
  // With a limit of 10 it would stop at 9 characters, which is three empty sections.
  std::string text;
  while (text.size() + 3 <= TQXConfigListMemIni::kMaxTextLength) text += "[]\n";
  size_t heapBytes = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    TQXConfigListMemIni ini;
    benchmark::DoNotOptimize(ini.LoadFromText(text));
    // This is read while ini is still in scope, so the figure includes everything the loaded
    // object holds.
    heapBytes = HeapInUse() - before;
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  state.counters["text_MiB"] = static_cast<double>(text.size()) / kMiB;
  state.counters["heap_MiB"] = static_cast<double>(heapBytes) / kMiB;
}

BENCHMARK(BM_SaveIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIndexFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond);
// The iteration count is fixed at three full-size parses, and heap_MiB reports the last of them.
BENCHMARK(BM_LoadHostileIndexText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The file the reading benchmarks take, whichever of them run.
  TQXConfigListMemIni ini;
  FillIndex(ini);
  // If the index cannot be written, the program exits with 1 before any benchmark runs.
  if (!ini.SaveToFile(IndexFileName())) return 1;
  // BM_LoadIndex is set against BM_ReadIndexFile under the given label.
  const int result = bench::RunWithRatios(argc, argv, {{"BM_LoadIndex", "BM_ReadIndexFile", "the storage read alone"}});
  // The file is removed only after all benchmarks have run, and their result is passed on.
  std::filesystem::remove(std::filesystem::path(WideToUtf8(IndexFileName())));
  return result;
}

// Update lists at the size of a full update: parsing a body of 100,000
// lines next to the bare MD5 of the same bytes (the floor of any parser that
// must verify the checksum), the exclusion of two such lists, and taking one
// over into a history of the same size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "configfiles/cfg_file_info_matrices.h"
#include "updater/records/cfg_file_update.h"
#include "updater/records/cfg_file_update_list.h"
#include "updater/records/update_hash.h"

namespace {

using namespace corvela;

constexpr int kLines = 100000;
const char* const kFolders[] = {"Styles", "Filters", "Connections", "Themes", "Styles.Volumes"};

// Files numbered from `first`; every third one `revisionOffset` later.
std::string ListText(int revisionOffset, int first = 0) {
  std::string text;
  char line[128];
  for (int i = first; i < first + kLines; ++i) {
    std::snprintf(line, sizeof line, "\"%s\\Config file number %06d.qxs\", ,%d,%08X\r\n", kFolders[i % 5], i,
                  1 + i % 5000 + (i % 3 == 0 ? revisionOffset : 0), i * 2654435761u);
    text += line;
  }
  return text;
}

std::string Body(const std::string& text) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", CfgFileUpdateHash(text));
  return digits + text;
}

void BM_BareMd5(benchmark::State& state) {
  const std::string body = Body(ListText(0));
  unsigned char digest[16];
  for (auto _ : state) {
    EVP_Digest(body.data() + 8, body.size() - 8, digest, nullptr, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}

// Freeing the parsed list is left out of the time: it is not parsing.
void BM_ParseList(benchmark::State& state) {
  const std::string body = Body(ListText(0));
  for (auto _ : state) {
    auto list = std::make_unique<TQXConfigCfgFileUpdateList>();
    if (!list->Parse(body)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(list->ValidCount());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}

void BM_ExcludeLists(benchmark::State& state) {
  const std::string active = Body(ListText(0));
  const std::string history = Body(ListText(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto activeList = std::make_unique<TQXConfigCfgFileUpdateList>();
    auto historyList = std::make_unique<TQXConfigCfgFileUpdateList>();
    activeList->Parse(active);
    historyList->Parse(history);
    state.ResumeTiming();
    activeList->Exclude(*historyList);
    benchmark::DoNotOptimize(activeList->ValidCount());
    state.PauseTiming();
    activeList.reset();
    historyList.reset();
    state.ResumeTiming();
  }
}

// Half of the run's files are new to the history, half change entries it
// holds; the merge and the emptying of the active list are timed.
void BM_AfterApply(benchmark::State& state) {
  const std::string history = Body(ListText(0));
  const std::string active = Body(ListText(7, kLines / 2));
  for (auto _ : state) {
    state.PauseTiming();
    auto update = std::make_unique<TQXConfigCfgFileUpdate>(u"");
    update->HistoryList.Parse(history);
    update->ActiveList.Parse(active);
    update->HistoryList.Entries(TQXConfigFileType::cftStyle).IndexOf(u"");  // as after the run's lookups
    state.ResumeTiming();
    update->AfterApply(false);
    benchmark::DoNotOptimize(update->HistoryList.ValidCount());
    state.PauseTiming();
    update.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_BareMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExcludeLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterApply)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  StartConfigFileTypesModule();
  const int result = bench::RunWithRatios(argc, argv,
                                          {{"BM_ParseList", "BM_BareMd5", "the bare MD5"},
                                           {"BM_ExcludeLists", "BM_BareMd5", "the bare MD5 of one body"},
                                           {"BM_AfterApply", "BM_BareMd5", "the bare MD5 of one body"}});
  StopConfigFileTypesModule();
  return result;
}

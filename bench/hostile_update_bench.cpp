// The update run against an update server that attacks it: the real
// CfgUpdater, run as a process, asks a loopback server that answers the list
// or the file with a 4 GiB gzip bomb or a body without end. Its peak memory
// above the resident size of a run that does nothing (no revision applied
// yet, so nothing is asked) is reported against the bound the answer limits
// promise: twice the largest limit (an answer at the limit and its inflated
// form, or a buffer growing past half of it) plus 32 MiB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_run.h"
#include "bench/ratio_reporter.h"
#include "persistence/data_cipher.h"
#include "tests/net/hostile_answers.h"
#include "tests/updater/records/update_list_test_support.h"
#include "updater/cfg_file_update_http.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kBombMiB = 4096;
constexpr uint64_t kEndless = uint64_t{16} << 30;  // more than any run reads
constexpr uint64_t kAnnounced = uint64_t{2} << 30;

using corvela::bench::BinFolder;
using corvela::bench::RunProgram;

enum TAttack { atListBomb, atFileBomb, atFileEndless, atFileAnnounced };

// The hostile server and an installation that points at it.
class THostileSite {
 public:
  THostileSite() : FBomb(kBombMiB) {
    char pattern[] = "/tmp/corvela-hostile-bench-XXXXXX";
    FRoot = ::mkdtemp(pattern);
    fs::create_directories(FRoot / "data/Corvela/Config");
    fs::create_directories(FRoot / "tmp");
    const std::string list = corvela::test::ListBody(corvela::test::EntryLine("Styles\\Attack.qxs", false, 2, 1));
    FServer.Get("/update/cgi-bin/cfgupdate.cgi", [this, list](const httplib::Request&, httplib::Response& res) {
      if (FAttack == atListBomb) FBomb.Answer(res, std::make_shared<corvela::test::TSendRecord>());
      else res.set_content(list, "application/octet-stream");
    });
    FServer.Get("/update/Styles/Attack.qxs.r2", [this](const httplib::Request&, httplib::Response& res) {
      auto record = std::make_shared<corvela::test::TSendRecord>();
      if (FAttack == atFileBomb) FBomb.Answer(res, record);
      else if (FAttack == atFileAnnounced) corvela::test::AnswerEndless(res, record, kAnnounced, kAnnounced);
      else corvela::test::AnswerEndless(res, record, kEndless);
    });
    const int port = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    for (int i = 0; i < 500 && !FServer.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ofstream(FRoot / "data/Corvela/Config/SysConfig.dat", std::ios::binary)
        << corvela::EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><URLCfgFileUpdate>http://127.0.0.1:" +
                               std::to_string(port) +
                               "/update/</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"
                               "</TQXConfigSys></QXSys>\n");
  }
  ~THostileSite() {
    FServer.stop();
    FThread.join();
    fs::remove_all(FRoot);
  }
  THostileSite(const THostileSite&) = delete;
  THostileSite& operator=(const THostileSite&) = delete;

  // A fresh installation: with `revision` 0 the run asks nothing.
  void Reset(int revision, TAttack attack) {
    FAttack = attack;
    fs::remove_all(FRoot / "tmp/QXCfgFileUpdate");
    fs::remove(FRoot / "data/Corvela/Config/CFUpdate.dat");
    fs::remove(FRoot / "data/Corvela/Config/CFUpdateDlLogs.dat");
    if (revision > 0) RunProgram({Program(), "lastrev=" + std::to_string(revision)}, Env(), true);
  }
  // One run; its peak resident memory in KiB, or -1 when it did not end with
  // the failure the attack must come to.
  long UpdateRun(int expectedExit) const {
    const auto run = RunProgram({Program()}, Env(), true);
    return run.ExitCode == expectedExit ? run.MaxRssKiB : -1;
  }

 private:
  static std::string Program() { return (BinFolder() / "CfgUpdater").string(); }
  std::vector<std::string> Env() const {
    return {"XDG_DATA_HOME=" + (FRoot / "data").string(), "TMPDIR=" + (FRoot / "tmp").string()};
  }

  corvela::test::TGzipBomb FBomb;
  fs::path FRoot;
  std::atomic<TAttack> FAttack = atListBomb;
  httplib::Server FServer;
  std::thread FThread;
};

THostileSite& Site() {
  static THostileSite site;
  return site;
}

long gIdleKiB = 0;

void BM_IdleRun(benchmark::State& state) {
  long peakKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Site().Reset(0, atListBomb);
    state.ResumeTiming();
    const long runKiB = Site().UpdateRun(0);
    if (runKiB < 0) state.SkipWithError("the idle run failed");
    peakKiB = std::max(peakKiB, runKiB);
  }
  gIdleKiB = peakKiB;
  state.counters["resident_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}

void BM_HostileRun(benchmark::State& state) {
  const auto attack = static_cast<TAttack>(state.range(0));
  long peakKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Site().Reset(1, attack);
    state.ResumeTiming();
    const long runKiB = Site().UpdateRun(1);
    if (runKiB < 0) state.SkipWithError("the run did not end with its checksum error");
    peakKiB = std::max(peakKiB, runKiB);
  }
  state.counters["above_idle_MiB"] = static_cast<double>(peakKiB - gIdleKiB) / 1024.0;
  state.counters["bound_MiB"] = 2.0 * static_cast<double>(corvela::kFileAnswerLimit) / kMiB + 32.0;
}

// The idle run comes first: the others are measured against it. The
// attacks: 0 a gzip bomb for the list, 1 for the file, 2 a file without
// end, 3 a file announcing 2 GiB.
BENCHMARK(BM_IdleRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HostileRun)
    ->ArgName("attack")
    ->Arg(atListBomb)
    ->Arg(atFileBomb)
    ->Arg(atFileEndless)
    ->Arg(atFileAnnounced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  std::vector<corvela::bench::TRatio> ratios;
  for (int attack = atListBomb; attack <= atFileAnnounced; ++attack)
    ratios.push_back({"BM_HostileRun/attack:" + std::to_string(attack) + "/iterations:2/real_time",
                      "BM_IdleRun/iterations:3/real_time", "an idle run"});
  return corvela::bench::RunWithRatios(argc, argv, std::move(ratios));
}

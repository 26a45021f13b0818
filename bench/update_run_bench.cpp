// A whole update run: CfgUpdater staging 1,000 files of 10 KiB from
// CfgUpdateServer on loopback, next to one curl invocation fetching the same
// 1,000 file URLs with "Connection: close" (and gzip accepted, as the
// client asks for it). Both are real processes; the run's peak memory is
// reported as counters: absolute, and above the program's resident size when
// it does nothing, next to its limit.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback_port.h"
#include "bench/program_run.h"
#include "bench/ratio_reporter.h"
#include "persistence/data_cipher.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;
constexpr size_t kFileSize = 10 * 1024;

using corvela::bench::Accepts;
using corvela::bench::BinFolder;
using corvela::bench::FreePort;
using corvela::bench::RunProgram;

// A repository whose revision 2 adds the 1,000 files, served on loopback,
// and a user data folder whose installation has applied revision 1.
class TUpdateSite {
 public:
  TUpdateSite() {
    char pattern[] = "/tmp/corvela-run-bench-XXXXXX";
    FRoot = ::mkdtemp(pattern);
    fs::create_directories(FRoot / "tree/Styles");
    fs::create_directories(FRoot / "data/Corvela/Config");
    fs::create_directories(FRoot / "tmp");
    std::ofstream(FRoot / "tree/Styles/first.qxs") << "first";
    Publish();
    std::mt19937 random(7);
    for (int i = 0; i < kFiles; ++i) {
      std::string content(kFileSize, '\0');
      for (char& c : content) c = static_cast<char>('a' + random() % 26);
      std::ofstream(FRoot / "tree/Styles" / Name(i), std::ios::binary) << content;
    }
    Publish();
    const int port = FreePort();
    FServer = ::fork();
    if (FServer == 0) {
      const std::string program = (BinFolder() / "CfgUpdateServer").string();
      const std::string portText = std::to_string(port);
      ::execl(program.c_str(), program.c_str(), "serve", (FRoot / "repo").c_str(), "--port", portText.c_str(),
              "--cgi", "cfgupdate.cgi", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int attempt = 0; attempt < 200 && !Accepts(port); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::ofstream(FRoot / "data/Corvela/Config/SysConfig.dat", std::ios::binary)
        << corvela::EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><URLCfgFileUpdate>" + base +
                               "</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"
                               "</TQXConfigSys></QXSys>\n");
    std::ofstream curl(FRoot / "curl.cfg");
    // The same requests as the client's: it asks for gzip and inflates.
    curl << "header = \"Connection: close\"\ncompressed\nsilent\n";
    for (int i = 0; i < kFiles; ++i) curl << "url = \"" << base << "Styles/" << Name(i) << ".r2\"\noutput = /dev/null\n";
  }
  ~TUpdateSite() {
    ::kill(FServer, SIGTERM);
    ::waitpid(FServer, nullptr, 0);
    fs::remove_all(FRoot);
  }
  TUpdateSite(const TUpdateSite&) = delete;
  TUpdateSite& operator=(const TUpdateSite&) = delete;

  std::vector<std::string> Env() const {
    return {"XDG_DATA_HOME=" + (FRoot / "data").string(), "TMPDIR=" + (FRoot / "tmp").string()};
  }
  // Back to an installation that has applied revision 1, staged nothing
  // and logged nothing (every log line rewrites the whole log file, so old
  // logs would make each run slower than the one before). The recording
  // run starts every module and does nothing else: its peak memory is the
  // program's resident size when it does nothing.
  long Reset() const {
    fs::remove_all(FRoot / "tmp/QXCfgFileUpdate");
    fs::remove(FRoot / "data/Corvela/Config/CFUpdate.dat");
    fs::remove(FRoot / "data/Corvela/Config/CFUpdateDlLogs.dat");
    return RunProgram({(BinFolder() / "CfgUpdater").string(), "lastrev=1"}, Env()).MaxRssKiB;
  }
  fs::path CurlConfig() const { return FRoot / "curl.cfg"; }

 private:
  static std::string Name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "style%04d.qxs", i);
    return name;
  }
  void Publish() const {
    RunProgram({(BinFolder() / "CfgUpdateServer").string(), "publish", (FRoot / "repo").string(), (FRoot / "tree").string()});
  }

  fs::path FRoot;
  pid_t FServer = -1;
};

TUpdateSite& Site() {
  static TUpdateSite site;
  return site;
}

void BM_UpdateRun(benchmark::State& state) {
  const std::string program = (BinFolder() / "CfgUpdater").string();
  long peakKiB = 0;
  long idleKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    idleKiB = std::max(idleKiB, Site().Reset());
    state.ResumeTiming();
    const auto run = RunProgram({program}, Site().Env());
    if (run.ExitCode != 0) state.SkipWithError("CfgUpdater failed");
    peakKiB = std::max(peakKiB, run.MaxRssKiB);
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["idle_MiB"] = static_cast<double>(idleKiB) / 1024.0;
  state.counters["above_idle_MiB"] = static_cast<double>(peakKiB - idleKiB) / 1024.0;
  state.counters["limit_above_idle_MiB"] = 2.0 * kFileSize / (1024.0 * 1024.0) + 16.0;
}

void BM_CurlSameFiles(benchmark::State& state) {
  for (auto _ : state)
    if (RunProgram({"curl", "-K", Site().CurlConfig().string()}).ExitCode != 0) state.SkipWithError("curl failed");
}

BENCHMARK(BM_UpdateRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CurlSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return corvela::bench::RunWithRatios(argc, argv, {{"BM_UpdateRun/iterations:3/real_time",
                                                     "BM_CurlSameFiles/iterations:3/real_time", "one curl run"}});
}

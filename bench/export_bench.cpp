// The static export of the update service. First a whole update run:
// CfgUpdater staging 1,000 files of 10 KiB from nginx serving an exported
// tree, next to the same run against CfgUpdateServer serve. Then the time to
// export a repository of 10,000 files over 100 revisions into an empty
// folder. All programs are real processes on loopback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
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
#include "tools/update_server/journal.h"
#include "tools/update_server/repository.h"
#include "updater/records/update_hash.h"

namespace {

namespace fs = std::filesystem;
using corvela::bench::BinFolder;
using corvela::bench::Accepts;
using corvela::bench::FreePort;
using corvela::bench::RunProgram;

// Each run stages 1,000 × 10 KiB = 10,240,000 bytes, about 9.8 MiB.
constexpr int kRunFiles = 1000;
constexpr size_t kRunFileSize = 10 * 1024;

// mkdtemp replaces the six X's with a unique suffix and creates the folder. The string's data() is
// writable, which mkdtemp requires.
fs::path TempFolder(const char* what) {
  std::string pattern = std::string("/tmp/corvela-") + what + "-XXXXXX";
  return ::mkdtemp(pattern.data());
}

// A server process stopped with the site.
pid_t Start(const std::vector<std::string>& args, int port) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Their request logs would drown the figures.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The args vector lives on in the child, so the c_str pointers stay valid through execv.
    // _exit(127) is reached only when execv returns, that is, when it fails.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The parent polls every 25 ms up to 200 times, about 5 s in all. It returns the pid either way.
  for (int attempt = 0; attempt < 200 && !Accepts(port); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return pid;
}

// A repository whose revision 2 adds the 1,000 files, exported and served
// by both servers, and one installation per server that has applied
// revision 1.
class TUpdateSite {
 public:
  // The order matters. Revision 1 publishes first.qxs alone, revision 2 adds the 1,000 files, and
  // only then is the tree exported. Each Install comes after its server has started, because it
  // writes that server's port into the configuration.
  TUpdateSite() : FRoot(TempFolder("export-run-bench")) {
    fs::create_directories(FRoot / "tree/Styles");
    std::ofstream(FRoot / "tree/Styles/first.qxs") << "first";
    Publish();
    // A fixed seed gives every run the same file contents, and each byte is a lowercase letter.
    std::mt19937 random(7);
    for (int i = 0; i < kRunFiles; ++i) {
      std::string content(kRunFileSize, '\0');
      for (char& c : content) c = static_cast<char>('a' + random() % 26);
      char name[32];
      // This yields the names style0000.qxs through style0999.qxs.
      std::snprintf(name, sizeof name, "style%04d.qxs", i);
      std::ofstream(FRoot / "tree/Styles" / name, std::ios::binary) << content;
    }
    Publish();
    // The exported folder becomes nginx's root in Configuration.
    RunProgram({Server(), "export", (FRoot / "repo").string(), (FRoot / "export").string()}, {}, true);

    const int livePort = FreePort();
    FLive = Start({Server(), "serve", (FRoot / "repo").string(), "--port", std::to_string(livePort)}, livePort);
    Install("live", livePort);
    const int nginxPort = FreePort();
    // The prefix keeps its trailing slash, because "temp", "nginx.conf" and the log names are
    // appended to it directly.
    const std::string prefix = (FRoot / "nginx").string() + "/";
    fs::create_directories(prefix + "temp");
    std::ofstream(prefix + "nginx.conf") << Configuration(prefix, nginxPort);
    // "daemon off" keeps nginx in the forked process itself, so the destructor's SIGTERM and
    // waitpid reach it. The pid file stays inside the prefix.
    FNginx = Start({"/usr/sbin/nginx", "-p", prefix, "-e", prefix + "error.log", "-c", prefix + "nginx.conf", "-g",
                    "daemon off; pid " + prefix + "nginx.pid;"},
                   nginxPort);
    Install("nginx", nginxPort);
  }
  // Both servers are stopped and reaped before their files are removed.
  ~TUpdateSite() {
    for (pid_t pid : {FLive, FNginx}) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    fs::remove_all(FRoot);
  }
  TUpdateSite(const TUpdateSite&) = delete;
  TUpdateSite& operator=(const TUpdateSite&) = delete;

  std::vector<std::string> Env(const std::string& server) const {
    // Each installation gets its own data and temporary folders. For "nginx" these are
    // FRoot/nginx/data and FRoot/nginx/tmp, so the two installations share no state.
    return {"XDG_DATA_HOME=" + (FRoot / server / "data").string(), "TMPDIR=" + (FRoot / server / "tmp").string()};
  }
  // Back to an installation that has applied revision 1 and staged nothing.
  void Reset(const std::string& server) const {
    // The staging folder and both state files are removed first, so the "lastrev=1" run starts
    // from nothing staged.
    fs::remove_all(FRoot / server / "tmp/QXCfgFileUpdate");
    fs::remove(FRoot / server / "data/Corvela/Config/CFUpdate.dat");
    fs::remove(FRoot / server / "data/Corvela/Config/CFUpdateDlLogs.dat");
    RunProgram({(BinFolder() / "CfgUpdater").string(), "lastrev=1"}, Env(server));
  }

 private:
  static std::string Server() { return (BinFolder() / "CfgUpdateServer").string(); }
  void Publish() const {
    RunProgram({Server(), "publish", (FRoot / "repo").string(), (FRoot / "tree").string()}, {}, true);
  }
  void Install(const std::string& server, int port) const {
    fs::create_directories(FRoot / server / "data/Corvela/Config");
    fs::create_directories(FRoot / server / "tmp");
    // The configuration is stored through EncodeData. It points the update URL at this server's
    // port, with cfgupdate.cgi as the script name.
    std::ofstream(FRoot / server / "data/Corvela/Config/SysConfig.dat", std::ios::binary) << corvela::EncodeData(
        "<QXSys PropFormat=\"node\"><TQXConfigSys><URLCfgFileUpdate>http://127.0.0.1:" + std::to_string(port) +
        "/</URLCfgFileUpdate><URLCfgFileUpdateCGI>cfgupdate.cgi</URLCfgFileUpdateCGI>"
        "</TQXConfigSys></QXSys>\n");
  }
  std::string Configuration(const std::string& prefix, int port) const {
    const std::string examples = CORVELA_NGINX_EXAMPLES;
    // The "user root" line is added only when running as root.
    std::string text = ::geteuid() == 0 ? "user root;\n" : "";
    text += "worker_processes 1;\nevents { worker_connections 256; }\nhttp {\n  access_log off;\n";
    // All five temporary paths go under the prefix. For "proxy" the line reads "  proxy_temp_path
    // <prefix>temp/proxy;".
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
      text += std::string("  ") + kind + "_temp_path " + prefix + "temp/" + kind + ";\n";
    // The two included files come from the folder that CORVELA_NGINX_EXAMPLES names, and the
    // server block serves the exported tree.
    text += "  include " + examples +
            "/cfgupdate-http.conf;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n    root " +
            (FRoot / "export").string() + ";\n    include " + examples + "/cfgupdate-server.conf;\n  }\n}\n";
    return text;
  }

  fs::path FRoot;
  pid_t FLive = -1;
  pid_t FNginx = -1;
};

TUpdateSite& Site() {
  // The site is built on the first call, inside whichever update benchmark runs first. Its
  // destructor stops the servers at program exit.
  static TUpdateSite site;
  return site;
}

void UpdateRun(benchmark::State& state, const std::string& server) {
  const std::string program = (BinFolder() / "CfgUpdater").string();
  for (auto _ : state) {
    // Only the CfgUpdater process is timed. Resetting the installation is excluded.
    state.PauseTiming();
    Site().Reset(server);
    state.ResumeTiming();
    // A nonzero exit marks the benchmark as failed instead of reporting a time.
    if (RunProgram({program}, Site().Env(server)).ExitCode != 0) state.SkipWithError("CfgUpdater failed");
  }
}
void BM_UpdateRunFromNginx(benchmark::State& state) { UpdateRun(state, "nginx"); }
void BM_UpdateRunFromServe(benchmark::State& state) { UpdateRun(state, "live"); }

// 10,000 files of 1 KiB over 100 revisions: each revision adds 100 files
// and changes 100 of the older ones. Written straight as a repository, as
// a hundred publishes would take far longer than what is measured.
class TLargeRepository {
 public:
  // 100 revisions × 100 new files give 10,000 files.
  static constexpr int kRevisions = 100;
  static constexpr int kPerRevision = 100;

  TLargeRepository() : FRoot(TempFolder("export-bench")) {
    std::string journal(corvela::update_server::kJournalHeader);
    for (int revision = 1; revision <= kRevisions; ++revision) {
      // added is the number of files that exist before this revision. Revision r adds files
      // (r−1)·100 to (r−1)·100+99.
      const int added = (revision - 1) * kPerRevision;
      for (int i = 0; i < kPerRevision; ++i) journal += Store(added + i, revision);
      if (revision > 1)
        for (int i = 0; i < kPerRevision; ++i) journal += Store((revision * 37 + i) % added, revision);
    }
    // The journal is written once, after every Store has written its file. It holds 100·100 +
    // 99·100 = 19,900 lines.
    std::ofstream(FRoot / "repo/journal", std::ios::binary) << journal;
  }
  ~TLargeRepository() { fs::remove_all(FRoot); }
  TLargeRepository(const TLargeRepository&) = delete;
  TLargeRepository& operator=(const TLargeRepository&) = delete;

  fs::path Repository() const { return FRoot / "repo"; }
  fs::path Export() const { return FRoot / "export"; }

 private:
  // The file's journal line, its content stored.
  std::string Store(int file, int revision) {
    corvela::update_server::TJournalRecord record;
    record.Revision = revision;
    record.Folder = "Styles";
    char name[32];
    std::snprintf(name, sizeof name, "style%05d.qxs", file);
    record.Name = name;
    // The letter depends on file and revision: file 3 in revision 2 gives 'f'. The name then
    // overwrites the first bytes, which keeps the size at 1024 and makes contents of the same
    // letter differ.
    std::string content(1024, static_cast<char>('a' + (file + revision) % 26));
    content.replace(0, record.Name.size(), record.Name);
    record.Hash = corvela::CfgFileUpdateHash(content);
    // The stored path is derived from the record, including its hash, so the hash has to be set
    // first.
    const fs::path stored = corvela::update_server::StoredFilePath(Repository(), record);
    fs::create_directories(stored.parent_path());
    std::ofstream(stored, std::ios::binary) << content;
    return corvela::update_server::JournalLine(record);
  }

  fs::path FRoot;
};

void BM_ExportFromScratch(benchmark::State& state) {
  // The repository is written once per benchmark invocation, outside the loop.
  const TLargeRepository repository;
  const std::string program = (BinFolder() / "CfgUpdateServer").string();
  for (auto _ : state) {
    state.PauseTiming();
    // Removing the export untimed means each timed export starts from an empty folder.
    fs::remove_all(repository.Export());
    state.ResumeTiming();
    if (RunProgram({program, "export", repository.Repository().string(), repository.Export().string()}, {}, true)
            .ExitCode != 0)
      state.SkipWithError("export failed");
  }
}

// Real time is used because the work happens in child processes, whose time the benchmark thread's
// CPU time does not include.
BENCHMARK(BM_UpdateRunFromNginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UpdateRunFromServe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportFromScratch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // The names carry the "/iterations:3/real_time" suffix that the benchmark library adds for these
  // options.
  return corvela::bench::RunWithRatios(
      argc, argv,
      {{"BM_UpdateRunFromNginx/iterations:3/real_time", "BM_UpdateRunFromServe/iterations:3/real_time",
        "the run against CfgUpdateServer serve"}});
}

/*
 * Runs the CfgUpdateServer and nginx programs as child processes for tests, and prepares the trees
 * and repositories they work on. A child is started by fork and execv with standard input from
 * /dev/null and both output streams sent into one file in the object's temporary folder. The
 * constructors poll that file or the HTTP port until the child is ready, and failures report its
 * contents. Stopping sends SIGTERM, waits up to ten seconds, then sends SIGKILL. Each class keeps
 * its child's pid in FPid until it is reaped, and its destructor stops any child still recorded
 * there.
 */
#include "tests/tools/update_server_process.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "tests/net/loopback.h"
#include "updater/records/cfg_file_update.h"
#include "util/unicode.h"

namespace corvela::test {
namespace {

using namespace std::chrono_literals;

std::string Program() { return (BinFolder() / "CfgUpdateServer").string(); }

// The exit code, or -1 when the process still runs after `wait`.
int WaitForExit(pid_t pid, std::chrono::milliseconds wait) {
  // Polls with WNOHANG every 10 ms instead of blocking, so the deadline can be kept. A signal
  // death is reported as 128 plus the signal number, so SIGKILL (9) gives 137. If waitpid keeps
  // failing, the loop runs until the deadline and reports -1.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    // A pid reaped here cannot be waited for again, so callers set FPid to -1 after any
    // non-negative result.
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
}

// `command` started with no input and its output going to `output`.
pid_t StartChild(std::vector<std::string> command, const std::filesystem::path& output) {
  // The pointers point into `command`, which is taken by value, so they stay valid until execv.
  // The trailing nullptr ends the list as execv requires.
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The path is converted before fork, so the child does no allocation between fork and execv.
  const std::string outputName = output.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // O_TRUNC gives every start an empty file, so a reused output path holds only the current
    // child's text. The descriptors are duplicated onto 0, 1 and 2; stdout and stderr share one
    // descriptor, so their text interleaves in one file. execv does no PATH search, so command[0]
    // must be a path. 127 is the exit code when execv itself fails.
    const int out = ::open(outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // In the parent, a failed fork returns -1, which the Stop methods treat as no child.
  return pid;
}

// SIGTERM, then SIGKILL when the process stays; its exit code.
int StopChild(pid_t pid) {
  ::kill(pid, SIGTERM);
  // A result of -1 means the process was still running after ten seconds.
  int code = WaitForExit(pid, 10s);
  if (code < 0) {
    ::kill(pid, SIGKILL);
    code = WaitForExit(pid, 10s);
  }
  // This is still -1 only if even SIGKILL did not end the process within ten more seconds.
  return code;
}

std::string ReadIfThere(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload keeps exists from throwing. A missing file yields an empty string, as
  // happens before the child has opened its output.
  return std::filesystem::exists(path, error) ? ReadBytes(path) : "";
}

}  // namespace

TProcessResult RunUpdateServer(const std::vector<std::string>& args) {
  std::vector<std::string> argv{Program()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

void PutFile(const std::filesystem::path& tree, const std::string& relative, const std::string& content) {
  std::filesystem::create_directories((tree / relative).parent_path());
  WriteBytes(tree / relative, content);
}

void Publish(const std::filesystem::path& repository, const std::filesystem::path& tree) {
  // The exception carries both streams, so a failing publish shows the server's reason in the test
  // output.
  const TProcessResult result = RunUpdateServer({"publish", repository.string(), tree.string()});
  if (result.ExitCode != 0) throw std::runtime_error("publish failed: " + result.Out + result.Err);
}

std::vector<std::string> LastUpdateLog(const std::filesystem::path& dataHome) {
  // The log wrapper is created and loaded while `data` is in scope, so it sees XDG_DATA_HOME
  // pointing at dataHome.
  TScopedEnv data("XDG_DATA_HOME", dataHome.string());
  TQXConfigCfgFileUpdateLogsWrapper logs(u"CFUpdateDlLogs.dat");
  logs.Load();
  std::vector<std::string> lines;
  // An empty log returns before Count() - 1 would index entry -1. Otherwise the last item is taken
  // as the newest run.
  if (logs.Count() == 0) return lines;
  auto& entries = logs.Items(logs.Count() - 1).Entries();
  for (int i = 0; i < entries.Count(); ++i) lines.push_back(WideToNative(entries.ItemAt(i).Message));
  return lines;
}

void WriteTree(const std::filesystem::path& folder, const std::map<std::string, std::string>& files) {
  // Clearing the folder first lets a file left out of `files` disappear. The next publish then
  // records it as deleted, for example when Filters/Tagged.qxf is dropped from the map.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [path, content] : files) {
    std::filesystem::create_directories((folder / path).parent_path());
    WriteBytes(folder / path, content);
  }
}

TUpdateServerProcess::TUpdateServerProcess(const std::filesystem::path& repository,
                                           const std::vector<std::string>& args) {
  // Port 0 lets the server choose; the chosen port is read back from its output below.
  std::vector<std::string> command{Program(), "serve", repository.string(), "--port", "0"};
  command.insert(command.end(), args.begin(), args.end());
  FPid = StartChild(command, FDir.Path() / "output");
  // The server names its port once it listens.
  const std::regex listening(R"(http://127\.0\.0\.1:(\d+)/)");
  // At most 1000 rounds of about 10 ms each, roughly ten seconds. Each round rereads the whole
  // output file.
  for (int i = 0; i < 1000; ++i) {
    std::smatch match;
    const std::string text = Output();
    if (std::regex_search(text, match, listening)) {
      FPort = std::stoi(match[1]);
      return;
    }
    // The server has ended and been reaped, so FPid is cleared and no signal goes to a reused pid.
    if (WaitForExit(FPid, 10ms) >= 0) {
      FPid = -1;
      break;
    }
  }
  const std::string text = Output();
  // A throwing constructor runs no destructor, so Stop is needed here. It ends a server that is
  // still running but never printed its address.
  Stop();
  throw std::runtime_error("CfgUpdateServer did not start:\n" + text);
}

TUpdateServerProcess::~TUpdateServerProcess() { Stop(); }

std::string TUpdateServerProcess::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/"; }

int TUpdateServerProcess::Stop() {
  // Clearing FPid makes a second call, including the one from the destructor, return -1 without
  // signalling anything.
  if (FPid <= 0) return -1;
  const int code = StopChild(FPid);
  FPid = -1;
  return code;
}

std::string TUpdateServerProcess::Output() const { return ReadIfThere(FDir.Path() / "output"); }

std::optional<std::string> TNginxProcess::Program() {
  // Returns the first candidate that is executable, in this order.
  for (const char* path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/local/nginx/sbin/nginx"})
    if (::access(path, X_OK) == 0) return path;
  return std::nullopt;
}

TNginxProcess::TNginxProcess(const std::filesystem::path& root) {
  const std::optional<std::string> program = Program();
  if (!program) throw std::runtime_error("nginx is missing: run scripts/install-deps.sh");
  // The configuration points every *_temp_path into this folder.
  std::filesystem::create_directories(FDir.Path() / "temp");
  // Another process may take the chosen port first; then try another.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt takes a new port and rewrites the configuration to match. StartChild truncates
    // the output file again.
    FPort = FreePort();
    WriteBytes(FDir.Path() / "nginx.conf", Configuration(root));
    const std::string prefix = FDir.Path().string() + "/";
    // "daemon off" keeps nginx in the foreground, so the forked pid is the master that StopChild
    // signals and reaps. -p, -e, -c and the pid directive keep all of nginx's files under the
    // prefix.
    FPid = StartChild({*program, "-p", prefix, "-e", prefix + "error.log", "-c", prefix + "nginx.conf", "-g",
                       "daemon off; pid " + prefix + "nginx.pid;"},
                      FDir.Path() / "output");
    for (int i = 0; i < 1000; ++i) {
      httplib::Client client("127.0.0.1", FPort);
      client.set_connection_timeout(1s);
      // Any HTTP response counts as ready, whatever its status; only a failed connection keeps
      // waiting.
      if (client.Get("/ping.htm")) return;
      // nginx has exited, for example when another process took the port, so the next attempt
      // starts.
      if (WaitForExit(FPid, 10ms) >= 0) {
        FPid = -1;
        break;
      }
    }
    // Ends an nginx that runs but never answered; after an exit FPid is already -1 and this does
    // nothing.
    Stop();
  }
  throw std::runtime_error("nginx did not start:\n" + Log());
}

TNginxProcess::~TNginxProcess() { Stop(); }

std::string TNginxProcess::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/"; }

std::string TNginxProcess::Log() const {
  return ReadIfThere(FDir.Path() / "output") + ReadIfThere(FDir.Path() / "error.log");
}

void TNginxProcess::Stop() {
  // The exit code is dropped, unlike in TUpdateServerProcess::Stop.
  if (FPid > 0) StopChild(FPid);
  FPid = -1;
}

// The shipped configuration files in a server of the test's own: its port,
// its prefix for logs and temporary files, workers of the test's user.
std::string TNginxProcess::Configuration(const std::filesystem::path& root) const {
  const std::string prefix = FDir.Path().string() + "/";
  const std::string examples = CORVELA_NGINX_EXAMPLES;
  // The user directive only takes effect when nginx starts as root. Setting root there keeps the
  // workers under the test's own user.
  std::string text = ::geteuid() == 0 ? "user root;\n" : "";
  text += "worker_processes 1;\nevents { worker_connections 64; }\nhttp {\n";
  text += "  access_log " + prefix + "access.log;\n";
  // Giving each module a temp path under the prefix means nginx needs no write access to its
  // built-in temporary folders.
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    text += std::string("  ") + kind + "_temp_path " + prefix + "temp/" + kind + ";\n";
  // `examples` comes from the CORVELA_NGINX_EXAMPLES macro. The http-level file is included before
  // the server block, and the server-level file inside it.
  text += "  include " + examples + "/cfgupdate-http.conf;\n";
  text += "  server {\n    listen 127.0.0.1:" + std::to_string(FPort) + ";\n";
  text += "    root " + root.string() + ";\n";
  text += "    include " + examples + "/cfgupdate-server.conf;\n  }\n}\n";
  return text;
}

}  // namespace corvela::test

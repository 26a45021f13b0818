#include "tests/tools/update_server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "updater/records/cfg_file_update.h"
#include "util/unicode.h"

namespace corvela::test {
namespace {

using namespace std::chrono_literals;

std::string Program() { return (BinFolder() / "CfgUpdateServer").string(); }

// The exit code, or -1 when the process still runs after `wait`.
int WaitForExit(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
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
  const TProcessResult result = RunUpdateServer({"publish", repository.string(), tree.string()});
  if (result.ExitCode != 0) throw std::runtime_error("publish failed: " + result.Out + result.Err);
}

std::vector<std::string> LastUpdateLog(const std::filesystem::path& dataHome) {
  TScopedEnv data("XDG_DATA_HOME", dataHome.string());
  TQXConfigCfgFileUpdateLogsWrapper logs(u"CFUpdateDlLogs.dat");
  logs.Load();
  std::vector<std::string> lines;
  if (logs.Count() == 0) return lines;
  auto& entries = logs.Items(logs.Count() - 1).Entries();
  for (int i = 0; i < entries.Count(); ++i) lines.push_back(WideToNative(entries.ItemAt(i).Message));
  return lines;
}

void WriteTree(const std::filesystem::path& folder, const std::map<std::string, std::string>& files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [path, content] : files) {
    std::filesystem::create_directories((folder / path).parent_path());
    WriteBytes(folder / path, content);
  }
}

TUpdateServerProcess::TUpdateServerProcess(const std::filesystem::path& repository,
                                           const std::vector<std::string>& args) {
  std::vector<std::string> command{Program(), "serve", repository.string(), "--port", "0"};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string output = (FDir.Path() / "output").string();
  FPid = ::fork();
  if (FPid == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The server names its port once it listens.
  const std::regex listening(R"(http://127\.0\.0\.1:(\d+)/)");
  for (int i = 0; i < 1000; ++i) {
    std::smatch match;
    const std::string text = Output();
    if (std::regex_search(text, match, listening)) {
      FPort = std::stoi(match[1]);
      return;
    }
    if (WaitForExit(FPid, 10ms) >= 0) {
      FPid = -1;
      break;
    }
  }
  const std::string text = Output();
  Stop();
  throw std::runtime_error("CfgUpdateServer did not start:\n" + text);
}

TUpdateServerProcess::~TUpdateServerProcess() { Stop(); }

std::string TUpdateServerProcess::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/"; }

int TUpdateServerProcess::Stop() {
  if (FPid <= 0) return -1;
  ::kill(FPid, SIGTERM);
  int code = WaitForExit(FPid, 10s);
  if (code < 0) {
    ::kill(FPid, SIGKILL);
    code = WaitForExit(FPid, 10s);
  }
  FPid = -1;
  return code;
}

std::string TUpdateServerProcess::Output() const {
  std::error_code error;
  return std::filesystem::exists(FDir.Path() / "output", error) ? ReadBytes(FDir.Path() / "output") : "";
}

}  // namespace corvela::test

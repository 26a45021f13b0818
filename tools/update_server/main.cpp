// CfgUpdateServer: the reference update server of the configuration files.
//
//   CfgUpdateServer publish REPO DIR
//       records the tree DIR as the next revision of the repository REPO
//   CfgUpdateServer export REPO DIR
//       writes the newest revision of REPO as a static tree DIR for any web
//       server (see exporter.h); run again after each publish
//   CfgUpdateServer serve REPO --port N [--cgi NAME]
//       answers update requests on 127.0.0.1:N (any free port for 0) until
//       SIGINT or SIGTERM; NAME defaults to "cfgupdate.cgi"
//
// Exit codes: 0 done, 1 failed (one message on standard error), 2 usage.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tools/update_server/exporter.h"
#include "tools/update_server/http_server.h"
#include "tools/update_server/publisher.h"

namespace {

using namespace corvela::update_server;

constexpr const char* kUsage =
    "usage: CfgUpdateServer publish REPO DIR\n"
    "       CfgUpdateServer export REPO DIR\n"
    "       CfgUpdateServer serve REPO --port N [--cgi NAME]\n";

struct TUsageError {};

int RunPublish(const std::string& repository, const std::string& tree) {
  const TPublishResult result = Publish(std::filesystem::path(repository), std::filesystem::path(tree));
  if (result.Changes.empty()) {
    std::cout << "nothing changed; the newest revision stays " << result.Revision << '\n';
    return 0;
  }
  int counts[3] = {};
  for (const TChange& change : result.Changes) {
    static const char* const kWords[] = {"added   ", "changed ", "deleted "};
    std::cout << kWords[static_cast<int>(change.Kind)] << change.Record.Path() << '\n';
    ++counts[static_cast<int>(change.Kind)];
  }
  std::cout << "revision " << result.Revision << " published: " << counts[0] << " added, " << counts[1] << " changed, "
            << counts[2] << " deleted\n";
  return 0;
}

int RunExport(const std::string& repository, const std::string& tree) {
  const TExportResult result = Export(std::filesystem::path(repository), std::filesystem::path(tree));
  if (result.Revision == result.FormerRevision && result.FilesWritten + result.AnswersWritten == 0) {
    std::cout << tree << " already serves revision " << result.Revision << '\n';
    return 0;
  }
  std::cout << "revision " << result.Revision << " exported to " << tree << ": " << result.FilesWritten
            << " file revisions and " << result.AnswersWritten << " answers written\n";
  return 0;
}

// Stops the server on SIGINT or SIGTERM; the signals are blocked in every
// thread, so this thread alone receives them and may call into the server.
class TStopOnSignal {
 public:
  explicit TStopOnSignal(TUpdateHttpServer& server) : FThread([this, &server] { Watch(server); }) {}
  ~TStopOnSignal() {
    FDone = true;
    FThread.join();
  }
  TStopOnSignal(const TStopOnSignal&) = delete;
  TStopOnSignal& operator=(const TStopOnSignal&) = delete;

  static sigset_t Signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
  }

 private:
  void Watch(TUpdateHttpServer& server) {
    const sigset_t set = Signals();
    bool signalled = false;
    // A signal before the server runs waits until it does.
    while (!FDone) {
      const timespec pause{0, 100'000'000};
      if (sigtimedwait(&set, nullptr, &pause) > 0) signalled = true;
      if (signalled && server.IsRunning()) return server.Stop();
    }
  }

  std::atomic<bool> FDone{false};
  std::thread FThread;
};

int Port(const std::string& text) {
  int port = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) throw TUsageError();
  return port;
}

int RunServe(const std::string& repository, const std::vector<std::string>& options) {
  int port = -1;
  std::string cgi = "cfgupdate.cgi";
  for (size_t i = 0; i + 1 < options.size(); i += 2) {
    if (options[i] == "--port")
      port = Port(options[i + 1]);
    else if (options[i] == "--cgi")
      cgi = options[i + 1];
    else
      throw TUsageError();
  }
  if (options.size() % 2 != 0 || port < 0 || cgi.empty() || cgi.find_first_of("/?#% \\") != std::string::npos)
    throw TUsageError();

  // Before any thread starts, so that all of them inherit the mask.
  const sigset_t signals = TStopOnSignal::Signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  TUpdateHttpServer server(std::filesystem::path(repository), cgi);
  const int bound = server.Bind(port);
  std::cout << "serving " << repository << " (revision " << server.NewestRevision() << ") on http://127.0.0.1:" << bound
            << "/ with cgi-bin/" << cgi << std::endl;
  const TStopOnSignal stop(server);
  server.Run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  try {
    if (args.size() == 3 && args[0] == "publish") return RunPublish(args[1], args[2]);
    if (args.size() == 3 && args[0] == "export") return RunExport(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "serve") return RunServe(args[1], {args.begin() + 2, args.end()});
    throw TUsageError();
  } catch (const TUsageError&) {
    std::cerr << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "CfgUpdateServer: " << error.what() << '\n';
    return 1;
  }
}

// THttp next to the curl command-line tool against the same loopback server
// in the same run: one 64 MiB body, and 1,000 small GETs in a row with
// "Connection: close". Prints times and ratios (THttp / curl).
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "net/http.h"
#include "util/unicode.h"

// posix_spawn passes this environment on to curl.
extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;
// 64 MiB is 67,108,864 bytes. Each figure is the best of kRounds runs.
constexpr size_t kBigSize = 64u << 20;
constexpr int kSmallCount = 1000;
constexpr int kRounds = 3;

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs curl with its output thrown away; false when it could not run or failed.
bool RunCurl(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // curl's standard output goes to /dev/null, and its standard error is left as is.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn takes the path as given without a PATH search, which is why curl is named by its
  // full path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The result is true only when the spawn succeeded, the child was reaped and it exited normally
  // with 0. With -f, curl exits nonzero on HTTP errors.
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class F>
double Best(F run) {
  // The best time is the minimum wall time over the rounds. A single failed round ends the program
  // with 1.
  double best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = TClock::now();
    if (!run()) {
      std::fprintf(stderr, "a run failed\n");
      std::exit(1);
    }
    best = std::min(best, Seconds(TClock::now() - start));
  }
  return best;
}

}  // namespace

int main() {
  const std::string big(kBigSize, 'x');
  httplib::Server server;
  server.Get("/big", [&big](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(big.size(), "application/octet-stream",
                             [&big](size_t offset, size_t length, httplib::DataSink& sink) {
                               // Each call writes at most 1 MiB from the given offset, so the body
                               // goes out in 64 chunks.
                               return sink.write(big.data() + offset, std::min<size_t>(length, 1 << 20));
                             });
  });
  server.Get(R"(/small/(\d+))", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string curl = "/usr/bin/curl";

  corvela::THttp http;
  const std::u16string bigUrl = corvela::NativeToWide(base + "/big");
  const double httpBig = Best([&] {
    http.Get(bigUrl);
    // A round counts only if the whole body arrived with status 200.
    return http.StatusCode() == 200 && http.ResultRaw().size() == kBigSize;
  });
  const double curlBig = Best([&] { return RunCurl({curl, "-s", "-f", "-H", "Connection: close", base + "/big"}); });

  std::vector<std::u16string> smallUrls;
  for (int i = 1; i <= kSmallCount; ++i) smallUrls.push_back(corvela::NativeToWide(base + "/small/" + std::to_string(i)));
  const double httpSmall = Best([&] {
    for (const auto& url : smallUrls) {
      http.Get(url);
      if (http.StatusCode() != 200) return false;
    }
    return true;
  });
  const double curlSmall = Best([&] {
    // curl's URL globbing fetches all 1,000 paths in one process, so curl's start-up is counted
    // once.
    return RunCurl({curl, "-s", "-f", "-H", "Connection: close", base + "/small/[1-" + std::to_string(kSmallCount) + "]"});
  });

  server.stop();
  serving.join();

  std::printf("64 MiB body:        THttp %.3f s (%.0f MiB/s), curl %.3f s (%.0f MiB/s), ratio THttp/curl %.2f\n", httpBig,
              64 / httpBig, curlBig, 64 / curlBig, httpBig / curlBig);
  // The small-GET ratio is curl's time over THttp's, which equals the ratio of request rates.
  // THttp at 0.5 s against curl at 1.0 s gives 2.00, twice curl's rate. The 64 MiB ratio is a time
  // ratio, where lower favours THttp.
  std::printf("%d small GETs:    THttp %.3f s (%.0f req/s), curl %.3f s (%.0f req/s), ratio of req/s THttp/curl %.2f\n",
              kSmallCount, httpSmall, kSmallCount / httpSmall, curlSmall, kSmallCount / curlSmall, curlSmall / httpSmall);
  return 0;
}

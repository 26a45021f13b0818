// Real folders, files and processes for the QXUpgrader tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace corvela::upgrader::test {

namespace fs = std::filesystem;

using ::corvela::test::ReadBytes;
using ::corvela::test::TTempDir;

// Writes the file and gives it exactly `mode`, whatever the umask.
void WriteFile(const fs::path& path, std::string_view content, mode_t mode = 0644);
// The permission bits, set-id bits included.
mode_t FileMode(const fs::path& path);

// A process started by a test. It is killed and reaped when the owner goes,
// also when the test fails half-way.
class TChildProcess {
 public:
  // `environment` empty: this process's environment. Output and errors go to
  // `output`, or nowhere.
  TChildProcess(const fs::path& executable, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}, const fs::path& output = "/dev/null");
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  ~TChildProcess();

  pid_t Pid() const { return FPid; }
  bool Running();
  // The exit code once the process has ended by itself within `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  void Kill();

 private:
  void Reap(int options);

  pid_t FPid = -1;
  std::optional<int> FStatus;
};

// Polls `condition` until it holds or `timeout` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// This process's environment with TMPDIR set to `folder`.
std::vector<std::string> EnvironmentWithTempFolder(const fs::path& folder);

// A copy of a harmless program under `name`, ready to be started.
fs::path HarmlessProgram(const fs::path& folder, const std::string& name);

// A shell script that records each of its starts as a file in `records`:
// first `tag`, then one line per argument.
std::string RecordingScript(std::string_view tag, const fs::path& records);

struct TStart {
  std::string Tag;
  std::vector<std::string> Arguments;
};
std::vector<TStart> RecordedStarts(const fs::path& records);

// Sends this process's standard error into a file while it lives.
class TCapturedStderr {
 public:
  explicit TCapturedStderr(const fs::path& file);
  TCapturedStderr(const TCapturedStderr&) = delete;
  TCapturedStderr& operator=(const TCapturedStderr&) = delete;
  ~TCapturedStderr();

 private:
  int FSaved;
};

}  // namespace corvela::upgrader::test

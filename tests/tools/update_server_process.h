// The real CfgUpdateServer for tests: publishing trees into a repository
// and serving it on a free port of 127.0.0.1 as a child process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace corvela::test {

// `CfgUpdateServer ARGS...` run to its end.
TProcessResult RunUpdateServer(const std::vector<std::string>& args);

// Makes `folder` hold exactly `files` ("Styles/APA.qxs" -> content), so
// that one tree can be published again and again with changes.
void WriteTree(const std::filesystem::path& folder, const std::map<std::string, std::string>& files);

// Writes `content` as `relative` below `tree`, making its folders.
void PutFile(const std::filesystem::path& tree, const std::string& relative, const std::string& content);

// `publish REPOSITORY TREE`; raises with the server's output when it fails.
void Publish(const std::filesystem::path& repository, const std::filesystem::path& tree);

// The messages of the newest run in the update log of the installation whose
// XDG_DATA_HOME is `dataHome`; none when there is no run.
std::vector<std::string> LastUpdateLog(const std::filesystem::path& dataHome);

// `serve REPO --port 0 ARGS...` until the object goes; the server is
// stopped on every path, also when a test fails.
class TUpdateServerProcess {
 public:
  // Waits until the server listens; raises with its output when it ends
  // or stays silent instead.
  explicit TUpdateServerProcess(const std::filesystem::path& repository, const std::vector<std::string>& args = {});
  ~TUpdateServerProcess();
  TUpdateServerProcess(const TUpdateServerProcess&) = delete;
  TUpdateServerProcess& operator=(const TUpdateServerProcess&) = delete;

  int Port() const { return FPort; }
  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const;
  // SIGTERM, then the exit code (128 + signal when it had to be killed).
  int Stop();
  // What the server wrote to standard output and standard error so far.
  std::string Output() const;

 private:
  TTempDir FDir;
  pid_t FPid = -1;
  int FPort = 0;
};

// nginx serving the exported tree `root` with the shipped configuration, as
// a child process on a free port of 127.0.0.1 with its own prefix, until the
// object goes.
class TNginxProcess {
 public:
  // The nginx program; none when it is not installed.
  static std::optional<std::string> Program();

  // Waits until nginx answers; raises with its log when it does not.
  explicit TNginxProcess(const std::filesystem::path& root);
  ~TNginxProcess();
  TNginxProcess(const TNginxProcess&) = delete;
  TNginxProcess& operator=(const TNginxProcess&) = delete;

  int Port() const { return FPort; }
  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const;
  // Its output and error log so far.
  std::string Log() const;

 private:
  std::string Configuration(const std::filesystem::path& root) const;
  void Stop();

  TTempDir FDir;
  pid_t FPid = -1;
  int FPort = 0;
};

}  // namespace corvela::test

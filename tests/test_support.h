// Helpers shared by the tests: a private temporary folder, whole-file
// access, environment overrides and child processes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvela::test {

// A fresh folder below `parent` (the system's temporary folder unless
// given), removed with everything in it when the object goes.
class TTempDir {
 public:
  explicit TTempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return FPath / name; }
  // Wide path of a name inside the folder.
  std::u16string File(const std::string& name) const;

 private:
  std::filesystem::path FPath;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// Sets an environment variable for the life of the object.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value);
  ~TScopedEnv();

 private:
  std::string FName;
  bool FHadValue;
  std::string FOldValue;
};

struct TProcessResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Runs a program to its end with standard input `input`; gives up (killing
// it) after `timeoutSeconds`. `env` holds "NAME=value" entries that replace
// inherited ones, and bare "NAME" entries that remove them.
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                          const std::string& input = "", int timeoutSeconds = 30);

// What `call` answered when run in a child process: "true" or "false",
// "crashed", or "blocked" when the child had not ended after a few seconds.
std::string InChild(const std::function<bool()>& call);

// A child process that announces a module name (platform/module_registry.h)
// until it is killed.
class TAnnouncerProcess {
 public:
  explicit TAnnouncerProcess(const std::u16string& name);
  ~TAnnouncerProcess() { Kill(); }
  TAnnouncerProcess(const TAnnouncerProcess&) = delete;
  TAnnouncerProcess& operator=(const TAnnouncerProcess&) = delete;

  bool Announced() const { return FAnnounced; }
  void Kill();

 private:
  pid_t FPid = -1;
  bool FAnnounced = false;
};

// Printable form of wide text, one hexadecimal code unit after another, so
// that a failing comparison shows what differs.
std::string Units(std::u16string_view text);

// Folder of the running test binary; the programs under test are built there.
std::filesystem::path BinFolder();

// A numeric user id that no account uses, for acting as another user on this
// machine; nothing when this process cannot switch users (it is not root,
// or setpriv is missing).
std::optional<uid_t> OtherUserId();

// `argv` run as user and group `uid` without supplementary groups.
std::vector<std::string> AsUser(uid_t uid, const std::vector<std::string>& argv);

}  // namespace corvela::test

/*
 * Helpers for upgrader tests that touch the real system: files with exact modes, child processes
 * that are killed and reaped, polling, environments with a chosen TMPDIR, recording scripts and
 * their records, and standard error redirected into a file. TChildProcess stores the wait status
 * once waitpid has returned it, and every later Running, WaitForExit or Kill reads that stored
 * status instead of waiting on the pid again.
 */
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvela::upgrader::test {

using ::corvela::test::WriteBytes;

void WriteFile(const fs::path& path, std::string_view content, mode_t mode) {
  WriteBytes(path, std::string(content));
  // chmod runs after the write so the final mode is exactly `mode` whatever the umask left; a
  // failure throws.
  if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod failed: " + path.string());
}

mode_t FileMode(const fs::path& path) {
  struct stat status {};
  // A missing file reads as mode 0 instead of throwing.
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

TChildProcess::TChildProcess(const fs::path& executable, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, const fs::path& output) {
  std::vector<char*> argv;
  // The pointers point into `arguments` and `environment`, which outlive the posix_spawn call; a
  // trailing null ends each list.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads /dev/null, standard output appends to `output`, and standard error
  // duplicates it, so both streams land in one file.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // An empty `environment` passes this process's own environ instead of an empty list.
  const int error = ::posix_spawn(&FPid, executable.c_str(), &actions, nullptr, argv.data(),
                                  environment.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + executable.string());
}

TChildProcess::~TChildProcess() { Kill(); }

void TChildProcess::Reap(int options) {
  // Once a status is stored the pid is never waited on again.
  if (FStatus) return;
  int status = 0;
  pid_t result;
  // waitpid is retried after a signal interrupts it; with WNOHANG a running child returns 0,
  // leaving FStatus empty.
  while ((result = ::waitpid(FPid, &status, options)) < 0 && errno == EINTR) {
  }
  if (result == FPid) FStatus = status;
}

bool TChildProcess::Running() {
  Reap(WNOHANG);
  return !FStatus;
}

std::optional<int> TChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  // nullopt both on timeout and when the child ended by a signal, since WIFEXITED is false then.
  if (!WaitUntil([this] { return !Running(); }, timeout) || !WIFEXITED(*FStatus)) return std::nullopt;
  return WEXITSTATUS(*FStatus);
}

void TChildProcess::Kill() {
  // After a reap this does nothing; otherwise SIGKILL is followed by a blocking reap so no zombie
  // remains when the destructor runs.
  if (FStatus) return;
  ::kill(FPid, SIGKILL);
  Reap(0);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the deadline, so a zero timeout still checks it once; between
    // checks the loop sleeps 20 ms.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> EnvironmentWithTempFolder(const fs::path& folder) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // Every existing TMPDIR entry is dropped so the result holds exactly one, naming `folder`.
    if (!std::string_view(*variable).starts_with("TMPDIR=")) environment.emplace_back(*variable);
  }
  environment.push_back("TMPDIR=" + folder.string());
  return environment;
}

fs::path HarmlessProgram(const fs::path& folder, const std::string& name) {
  const fs::path program = folder / name;
  // copy_file fails if `name` already exists in `folder`; the copy is then set to 0755 whatever
  // mode the source had.
  fs::copy_file("/bin/sleep", program);
  fs::permissions(program, fs::perms(0755));
  return program;
}

std::string RecordingScript(std::string_view tag, const fs::path& records) {
  // Written under a hidden name and renamed, so a record is never seen half
  // written.
  std::string script = "#!/bin/sh\nrecords='" + records.string() + "'\n";
  script += "{\n  echo '" + std::string(tag) + "'\n";
  script += "  for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done\n";
  // $$ is the shell's process id, so each start writes its own file.
  script += "} > \"$records/.start.$$\" && mv \"$records/.start.$$\" \"$records/start.$$\"\n";
  return script;
}

std::vector<TStart> RecordedStarts(const fs::path& records) {
  std::vector<TStart> starts;
  for (const fs::directory_entry& entry : fs::directory_iterator(records)) {
    // Hidden ".start." files still being written are skipped; the order of the result follows
    // directory iteration and is unspecified.
    if (!entry.path().filename().string().starts_with("start.")) continue;
    std::istringstream lines(ReadBytes(entry.path()));
    TStart start;
    // The first line is the tag; each further line is one argument.
    std::getline(lines, start.Tag);
    for (std::string line; std::getline(lines, line);) start.Arguments.push_back(line);
    starts.push_back(std::move(start));
  }
  return starts;
}

// The old standard error is kept as a close-on-exec duplicate; the file then takes descriptor 2
// and its own descriptor is closed.
TCapturedStderr::TCapturedStderr(const fs::path& file) : FSaved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
  const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::dup2(target, STDERR_FILENO);
  ::close(target);
}

// Puts the saved descriptor back as standard error, ending the capture.
TCapturedStderr::~TCapturedStderr() {
  ::dup2(FSaved, STDERR_FILENO);
  ::close(FSaved);
}

}  // namespace corvela::upgrader::test

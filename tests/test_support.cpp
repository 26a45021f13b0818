/*
 * Implements the shared test helpers with POSIX calls: mkdtemp folders, whole-file reads and
 * writes, scoped environment changes and child processes. RunProcess forks and execs a program
 * with piped standard streams and an edited environment, and collects both outputs until they
 * close or a deadline passes. InChild runs a callback in a forked copy of this process and polls
 * for its end. TAnnouncerProcess keeps a forked child alive, holding a module announcement, until
 * Kill. OtherUserId and AsUser together build setpriv command lines that run a program as an
 * unused user id.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/module_registry.h"
#include "util/unicode.h"

extern char** environ;

namespace corvela::test {

TTempDir::TTempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "corvela-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so afterwards pattern holds the name of the created
  // folder.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  // Errors go into ignored so that the destructor never throws. Owner rights are added first
  // because remove_all cannot delete the entries of a folder that lacks write or execute
  // permission.
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  std::filesystem::remove_all(FPath, ignored);
}

std::u16string TTempDir::File(const std::string& name) const { return NativeToWide((FPath / name).string()); }

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TScopedEnv::TScopedEnv(const char* name, const std::string& value) : FName(name) {
  const char* old = std::getenv(name);
  // Unset is kept apart from set-to-empty, so the destructor puts back exactly the earlier state.
  FHadValue = old != nullptr;
  if (old) FOldValue = old;
  ::setenv(name, value.c_str(), 1);
}

TScopedEnv::~TScopedEnv() {
  if (FHadValue) ::setenv(FName.c_str(), FOldValue.c_str(), 1);
  else ::unsetenv(FName.c_str());
}

namespace {

// Reads once whatever is ready. End of file (0), or any error other than EINTR, marks the stream
// closed; EINTR leaves it open for the next poll.
void ReadAvailable(int fd, std::string& into, bool& open) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) into.append(buffer, static_cast<size_t>(got));
  else if (got == 0 || errno != EINTR) open = false;
}

}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input, int timeoutSeconds) {
  int in[2], out[2], err[2];
  // With O_CLOEXEC on all six ends, only the copies that dup2 makes at 0 to 2 survive execve in
  // the child, because dup2 does not copy the flag.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  // `env` overrides inherited variables of the same name; a bare name unsets.
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool overridden = false;
    for (const auto& o : env) overridden = overridden || name(o) == name(entry);
    if (!overridden) environment.push_back(entry);
  }
  // Example: with env {"PATH=/x", "HOME"}, the inherited PATH and HOME are both dropped above, and
  // only PATH=/x is added here, so HOME ends up unset.
  for (const auto& o : env)
    if (o.find('=') != std::string::npos) environment.push_back(o);
  std::vector<char*> args, envp;
  // execve takes non-const pointers. The strings stay alive in argv and environment until execve
  // is called.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  // A child whose execve fails exits with 127.
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Small inputs only: the pipe buffer takes them whole.
  [[maybe_unused]] const ssize_t written = ::write(in[1], input.data(), input.size());
  ::close(in[1]);

  TProcessResult result;
  bool outOpen = true, errOpen = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
    // poll ignores negative descriptors, so a stream that has closed stops being watched without
    // the array changing shape.
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    // The 200 ms timeout brings the loop back to the deadline check; timeouts and poll errors just
    // go round again.
    if (::poll(fds, 2, 200) <= 0) continue;
    if (fds[0].revents) ReadAvailable(out[0], result.Out, outOpen);
    if (fds[1].revents) ReadAvailable(err[0], result.Err, errOpen);
  }
  // A child that still holds a stream open at the deadline is killed; waitpid then reaps it, and
  // its exit code becomes 128 + 9.
  if (outOpen || errOpen) ::kill(pid, SIGKILL);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A signal death is reported the way shells report it, as 128 plus the signal number.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string InChild(const std::function<bool()>& call) {
  const pid_t child = ::fork();
  // The answer travels as the exit status, 1 for true and 0 for false; _exit skips this process's
  // atexit handlers and stdio flushing in the copy.
  if (child == 0) ::_exit(call() ? 1 : 0);
  // 250 checks 20 ms apart give the child about five seconds before it counts as blocked, is
  // killed and is reaped.
  for (int i = 0; i < 250; ++i) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child)
      return !WIFEXITED(status) ? "crashed" : WEXITSTATUS(status) ? "true" : "false";
    ::usleep(20 * 1000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return "blocked";
}

TAnnouncerProcess::TAnnouncerProcess(const std::u16string& name) {
  int pipe[2];
  // If the pipe fails, no child is made: FPid stays -1 and Announced() stays false.
  if (::pipe(pipe) != 0) return;
  FPid = ::fork();
  if (FPid == 0) {
    ::close(pipe[0]);
    const platform::TModuleAnnouncement announcement(name);
    const char answer = announcement.Announced() ? '1' : '0';
    if (::write(pipe[1], &answer, 1) != 1) ::_exit(1);
    // pause returns after each handled signal, so the loop keeps the announcement alive until
    // SIGKILL.
    for (;;) ::pause();
  }
  ::close(pipe[1]);
  char answer = 0;
  // A child that died before answering closes the pipe.
  FAnnounced = ::read(pipe[0], &answer, 1) == 1 && answer == '1';
  ::close(pipe[0]);
}

void TAnnouncerProcess::Kill() {
  // Kill resets FPid, so the destructor's call after an explicit Kill does nothing.
  if (FPid <= 0) return;
  ::kill(FPid, SIGKILL);
  ::waitpid(FPid, nullptr, 0);
  FPid = -1;
}

std::string Units(std::u16string_view text) {
  std::string out;
  char buffer[8];
  for (char16_t c : text) {
    // Example: u"Aé" gives "0041 00E9 ". Four hex digits, a space and the terminator fill the 8
    // bytes for any char16_t.
    std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

// /proc/self/exe is the Linux link to the running binary.
std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

namespace {
constexpr char kSetpriv[] = "/usr/bin/setpriv";
}  // namespace

std::optional<uid_t> OtherUserId() {
  if (::geteuid() != 0 || ::access(kSetpriv, X_OK) != 0) return std::nullopt;
  // Takes the first id from 47000 to 47999 that has no password database entry.
  for (uid_t uid = 47000; uid < 48000; ++uid)
    if (!::getpwuid(uid)) return uid;
  return std::nullopt;
}

std::vector<std::string> AsUser(uid_t uid, const std::vector<std::string>& argv) {
  const std::string id = std::to_string(uid);
  // Real and effective ids both change, and supplementary groups are dropped, so the program keeps
  // no rights of this process's user.
  std::vector<std::string> command{kSetpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

}  // namespace corvela::test

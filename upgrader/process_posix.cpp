#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string>

#include "upgrader/argument_split.h"
#include "upgrader/posix_handles.h"
#include "upgrader/process.h"
#include "upgrader/wide_text.h"

namespace corvela::upgrader {

namespace {

bool IsProcessId(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
  }
  return true;
}

// The ids of the running processes and the error that ended the listing.
std::vector<std::string> ListProcessIds(int& error) {
  std::vector<std::string> ids;
  errno = 0;
  const TFolderStream proc(::opendir("/proc"));
  if (!proc) {
    error = errno;
    return ids;
  }
  while (const dirent* entry = ::readdir(proc.get())) {
    if (IsProcessId(entry->d_name)) ids.emplace_back(entry->d_name);
  }
  error = errno;
  return ids;
}

// The file name of the process's executable image. Nothing for a process
// that has ended but is not yet reaped, or whose image may not be read.
std::optional<std::string> ImageFileName(const std::string& processId) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + processId + "/exe";
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
  std::string image(target, static_cast<std::size_t>(length));
  // A program whose file was replaced or removed while it runs is still that
  // program.
  constexpr std::string_view kDeleted = " (deleted)";
  if (image.ends_with(kDeleted)) image.erase(image.size() - kDeleted.size());
  return image.substr(image.find_last_of('/') + 1);
}

}  // namespace

std::vector<std::u16string> ProgramArguments(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(ToWide(argv[i]));
  return arguments;
}

TProcessScan IsProcessRunning(const std::u16string& imageName) {
  TProcessScan scan;
  const std::vector<std::string> ids = ListProcessIds(scan.Error);
  const std::string error = std::to_string(scan.Error);
  scan.Diagnostics.push_back("CreateToolhelp32Snapshot result is " + std::to_string(ids.size()) + ", lasterror is " +
                             error);
  scan.Diagnostics.push_back("Process32First result is " + std::to_string(ids.empty() ? 0 : 1) + ", lasterror is " +
                             error);
  const std::u16string wanted = UpperCaseAscii(imageName);
  for (const std::string& id : ids) {
    const std::optional<std::string> image = ImageFileName(id);
    if (!image) continue;
    scan.Diagnostics.push_back("exename is " + *image);
    if (UpperCaseAscii(ToWide(*image)) == wanted) {
      scan.Running = true;
      break;
    }
  }
  return scan;
}

void LaunchProgram(const std::u16string& program, const std::u16string& arguments) {
  std::vector<std::string> texts{ToBytes(program)};
  for (const std::u16string& argument : SplitArguments(arguments)) texts.push_back(ToBytes(argument));
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  // The intermediate child opens a new session and leaves at once, so the
  // program is nobody's child here, is not reached by signals meant for this
  // session, and leaves no zombie behind.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  if (child > 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void WriteDiagnosticLine(std::string_view line) {
  // One write per line keeps lines whole when others write to the same place.
  std::string text(line);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace corvela::upgrader

// Running the project's programs from a benchmark: where they are, and one
// run of a program to its end with its peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvela::bench {

// The folder of the running benchmark, which the programs share.
inline std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

struct TProgramRun {
  int ExitCode = -1;  // -1 when the program did not end by itself
  long MaxRssKiB = 0;
};

// Runs `args` with extra `env` entries ("NAME=value") to its end; with
// `quiet`, its standard output goes nowhere.
inline TProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                              bool quiet = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (quiet)
      if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, 1);
    for (const auto& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

}  // namespace corvela::bench

// Processes, the command line and the diagnostic output, as the operating
// system provides them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvela::upgrader {

// The program's arguments, without the program's own name.
std::vector<std::u16string> ProgramArguments(int argc, char** argv);

// One look at the running processes.
struct TProcessScan {
  bool Running = false;
  // The error that ended the listing of the processes; 0 when there was none.
  int Error = 0;
  // What the scan saw, as lines for the diagnostic output.
  std::vector<std::string> Diagnostics;
};

// Whether a process whose executable image has this file name runs; the
// names are compared upper-cased. The caller decides whether the scan is
// worth writing to the diagnostic output.
TProcessScan IsProcessRunning(const std::u16string& imageName);

// Starts `program` with `arguments` detached from this process, so that it
// outlives it. Whether the start succeeds is not reported.
void LaunchProgram(const std::u16string& program, const std::u16string& arguments);

// One line for whoever watches the program's diagnostics.
void WriteDiagnosticLine(std::string_view line);

}  // namespace corvela::upgrader

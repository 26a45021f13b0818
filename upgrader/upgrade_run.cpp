#include "upgrader/upgrade_run.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "upgrader/command_line.h"
#include "upgrader/file_system.h"
#include "upgrader/process.h"
#include "upgrader/replacement.h"

namespace corvela::upgrader {

namespace {

constexpr char16_t kApplicationImage[] = u"corvela.exe";
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kGracePeriod = std::chrono::milliseconds(3000);

}  // namespace

void WaitForApplicationExit() {
  // A scan is written when its outcome differs from the last one written,
  // not at every poll.
  std::optional<TProcessScan> written;
  for (;;) {
    const TProcessScan scan = IsProcessRunning(kApplicationImage);
    if (!written || scan.Running != written->Running || scan.Error != written->Error) {
      for (const std::string& line : scan.Diagnostics) WriteDiagnosticLine(line);
      written = scan;
    }
    if (!scan.Running) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  std::this_thread::sleep_for(kGracePeriod);
}

void RunUpgrade(const std::vector<std::u16string>& arguments) {
  std::optional<TUpgradeValues> values = ReadCommandLine(arguments);
  if (!values) return;
  LocateTarget(*values);
  WaitForApplicationExit();
  values->TempFolder = TempFolder();
  ReplaceProgramFiles(*values);
  LaunchProgram(values->StartProgram, values->StartArguments);
  // Without a first program the target has already been started and must
  // not be removed.
  if (values->RestartTwice && !values->SavedProgram.empty()) {
    WaitForApplicationExit();
    DeleteFile(values->StartProgram);
    values->StartProgram = values->SavedProgram;
    LaunchProgram(values->StartProgram, values->StartArguments);
  }
}

}  // namespace corvela::upgrader

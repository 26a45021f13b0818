/*
 * Appends timestamped lines to a log file shared by the product's programs, through one trace
 * state held on the heap and guarded by one mutex. StartBootTraceModule builds that state (start
 * time, log folder, program name, decimal separator) outside the lock and then publishes it under
 * the lock. WriteBootTrace reads the state under the same lock and does nothing while the state is
 * absent. StopBootTraceModule frees it. Each of these two calls does its work only when
 * gModule.Start or gModule.Stop answers true.
 */
#include "util/boot_trace.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "persistence/data_folders.h"
#include "persistence/file_ops.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "util/format.h"
#include "util/module_count.h"
#include "util/paths.h"
#include "util/unicode.h"

namespace corvela {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct TBootTrace {
  // Set when StartBootTraceModule builds the state, so the elapsed seconds on each line count from
  // that call.
  std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
  std::u16string LogFolder = GetUserDataFolder();
  std::u16string ProgramName = ExtractFileName(GetProgramFileName());
  TFormatSettings Settings{platform::UserDecimalSeparator()};
};

TModuleCount gModule;
// Serialises this process's writers and the shut-down; AppendLocked
// serialises the processes.
std::mutex gLock;
std::unique_ptr<TBootTrace> gTrace;

std::u16string TimeStamp() {
  const platform::TLocalTime t = platform::LocalTimeNow();
  return Format(u"%.4d-%.2d-%.2d %.2d:%.2d:%.2d", {t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second});
}

}  // namespace

void WriteBootTrace(std::u16string_view message) {
  // The lock is held through the file append as well, so threads of this process never interleave
  // their lines and Stop cannot free gTrace during a write.
  std::lock_guard lock(gLock);
  if (!gTrace) return;
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gTrace->Started);
  // With 1234 ms elapsed, the line ends in "(1.234)", or "(1,234)" where the user's separator is a
  // comma.
  const std::u16string line = Format(gTrace->Settings, u"%s [%s]: %s (%.3f)\r\n",
                                     {TimeStamp(), gTrace->ProgramName, message, elapsedMs.count() / 1000.0});
  const std::u16string path = gTrace->LogFolder + u"BootStrap.log";
  const std::string bytes = WideToNative(line);
  try {
    // The folder made at start-up may have been removed since.
    if (!platform::AppendLocked(path, kByteOrderMark, bytes) && ForceDirectories(gTrace->LogFolder))
      platform::AppendLocked(path, kByteOrderMark, bytes);
  } catch (...) {
    // The trace must never stop a program from starting.
  }
}

void StartBootTraceModule() {
  if (!gModule.Start()) return;
  // The state and its folder are made before the lock is taken, so creating the folder does not
  // hold up writers.
  auto trace = std::make_unique<TBootTrace>();
  try {
    ForceDirectories(trace->LogFolder);
  } catch (...) {
    // Reported by nothing: the trace is optional.
  }
  std::lock_guard lock(gLock);
  gTrace = std::move(trace);
}

void StopBootTraceModule() {
  if (!gModule.Stop()) return;
  std::lock_guard lock(gLock);
  gTrace.reset();
}

}  // namespace corvela

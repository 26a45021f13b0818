#include "updater/update_lock.h"

#include <chrono>

#include "persistence/data_folders.h"
#include "persistence/file_errors.h"
#include "persistence/file_ops.h"
#include "util/translate.h"

namespace corvela {
namespace {
// Long enough for a "lastrev=" run of the installer to end, short enough
// that a second update run never seems to hang.
constexpr auto kWait = std::chrono::seconds(5);
}  // namespace

TUpdateLock::TUpdateLock() {
  const std::u16string folder = GetConfigFolder();
  if (!ForceDirectories(folder)) throw CreateCreateDirError(folder);
  const std::u16string path = GetConfigFilePath(u"CfgUpdate.lock");
  platform::TProcessLock::TResult result;
  FLock = platform::TProcessLock::Acquire(path, kWait, result);
  switch (result) {
    case platform::TProcessLock::TResult::lrTaken:
      return;
    case platform::TProcessLock::TResult::lrBusy:
      throw Exception(Translate(u"Another update of the configuration files is running"));
    case platform::TProcessLock::TResult::lrFailed:
      break;
  }
  throw CreateSaveFileError(path);
}

TUpdateLock::~TUpdateLock() = default;

}  // namespace corvela

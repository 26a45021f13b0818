#include "persistence/config_manager.h"

#include <algorithm>
#include <memory>

#include "persistence/file_ops.h"
#include "util/paths.h"

namespace corvela {
namespace {

std::unique_ptr<TConfigManager> gConfigManager;

std::u16string BackupName(const std::u16string& configFile) { return configFile + u".bak"; }

}  // namespace

void TConfigManager::BackupConfig(const std::u16string& configFile) {
  const std::u16string name = ExtractFileName(configFile);
  if (name != u"SysConfig.dat" && name != u"UserConfig.dat") return;
  try {
    CopyFileLong(configFile, BackupName(configFile), true);
  } catch (...) {
    // A missing backup only weakens a later recovery; the load succeeded.
  }
}

bool TConfigManager::RestoreConfig(const std::u16string& configFile) {
  if (IsRestored(configFile)) return false;
  const std::u16string backup = BackupName(configFile);
  if (FileExists(backup) && !CopyFileLong(backup, configFile, true)) return false;
  MarkRestored(configFile);
  return true;
}

bool TConfigManager::IsRestored(const std::u16string& configFile) const {
  const auto found = std::find(FRestoreList.begin(), FRestoreList.end(), configFile);
  return found != FRestoreList.end() && FRestoreRecord[found - FRestoreList.begin()];
}

void TConfigManager::MarkRestored(const std::u16string& configFile) {
  const auto found = std::find(FRestoreList.begin(), FRestoreList.end(), configFile);
  if (found != FRestoreList.end()) {
    FRestoreRecord[found - FRestoreList.begin()] = true;
    return;
  }
  FRestoreList.push_back(configFile);
  FRestoreRecord.push_back(true);
}

TConfigManager& ConfigManager() {
  if (!gConfigManager) gConfigManager = std::make_unique<TConfigManager>();
  return *gConfigManager;
}

void FreeConfigManager() { gConfigManager.reset(); }

}  // namespace corvela

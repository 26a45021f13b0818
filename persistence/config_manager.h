// Backups of the two settings files the product cannot work without, and
// their restore when a loader finds one broken: at most once per file and
// process, so that a backup that is broken too ends in the loader's error.
#pragma once

#include <string>
#include <vector>

namespace corvela {

class TConfigManager {
 public:
  // Copies "SysConfig.dat" or "UserConfig.dat" (exact case) to the same path
  // + ".bak"; other files get no backup. Failures are silent.
  void BackupConfig(const std::u16string& configFile);

  // Copies the backup over the file. False when this path was restored in
  // this process already, or when the copy failed. True also when there is
  // no backup: the caller's retry then meets the file as it was.
  bool RestoreConfig(const std::u16string& configFile);

  bool IsRestored(const std::u16string& configFile) const;
  void MarkRestored(const std::u16string& configFile);

 private:
  // Parallel arrays: FRestoreRecord[i] tells whether FRestoreList[i] was
  // restored. Paths compare as exact text.
  std::vector<bool> FRestoreRecord;
  std::vector<std::u16string> FRestoreList;
};

// The process-wide manager, created on first use (main thread only).
TConfigManager& ConfigManager();
// Frees it; called by the persistence module's shut-down.
void FreeConfigManager();

}  // namespace corvela

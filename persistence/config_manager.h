// Backups of the two settings files the product cannot work without, and
// their restore when a loader finds one broken: at most once per file and
// process, so that a backup that is broken too ends in the loader's error.
//
// A backup only ever holds a settings document: a file is backed up, and a
// backup restored, only when it deciphers to a document whose root holds an
// element (the two backed-up classes always write their class element
// there). A restore keeps the bytes it replaces in the file + ".broken",
// which holds the latest damaged version.
#pragma once

#include <string>
#include <vector>

namespace corvela {

class TConfigManager {
 public:
  // Copies "SysConfig.dat" or "UserConfig.dat" (exact case) to the same path
  // + ".bak" when it holds a settings document; other files get no backup.
  // Failures are silent.
  void BackupConfig(const std::u16string& configFile);

  // Puts the backup in the file's place, the file's own bytes going to the
  // file + ".broken". False when this path was restored in this process
  // already, or when the file's bytes could not be kept or the backup not be
  // written. True also when there is no usable backup: the caller's retry
  // then meets the file as it was.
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

#include "persistence/config_manager.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "persistence/data_cipher.h"
#include "persistence/file_ops.h"
#include "persistence/storage.h"
#include "persistence/xml_document.h"
#include "util/paths.h"
#include "util/unicode.h"

namespace corvela {
namespace {

std::unique_ptr<TConfigManager> gConfigManager;

std::u16string BackupName(const std::u16string& configFile) { return configFile + u".bak"; }
std::u16string BrokenName(const std::u16string& configFile) { return configFile + u".broken"; }

// The stored bytes of `file` when they decipher to a settings document.
bool ReadSettingsDocument(const std::u16string& file, std::string& stored) {
  if (!ReadDataFile(file, stored, false)) return false;
  const std::optional<std::string> plain = DecodeData(stored);
  if (!plain) return false;
  TXmlDocument document;
  return XmlFromText(document, Utf8ToWide(*plain)) &&
         DocumentRoot(document).find_child([](TXmlNode node) { return node.type() == pugi::node_element; });
}

}  // namespace

void TConfigManager::BackupConfig(const std::u16string& configFile) {
  const std::u16string name = ExtractFileName(configFile);
  if (name != u"SysConfig.dat" && name != u"UserConfig.dat") return;
  // The bytes checked are the bytes written, whatever happens to the file
  // meanwhile. A missing backup only weakens a later recovery.
  std::string stored;
  if (ReadSettingsDocument(configFile, stored)) WriteDataFile(BackupName(configFile), stored, false);
}

bool TConfigManager::RestoreConfig(const std::u16string& configFile) {
  if (IsRestored(configFile)) return false;
  std::string backup;
  if (ReadSettingsDocument(BackupName(configFile), backup)) {
    // Bytes that cannot be kept are not replaced either.
    std::string damaged;
    if (FileExists(configFile) && !ReadDataFile(configFile, damaged, false)) return false;
    // A file equal to its backup has nothing to gain.
    if (damaged != backup) {
      if (!damaged.empty() && !WriteDataFile(BrokenName(configFile), damaged, false)) return false;
      if (!WriteDataFile(configFile, backup, false)) return false;
    }
  }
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

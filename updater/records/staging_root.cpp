/*
 * Keeps the staging root in one module-wide string: module start sets it to the shared root,
 * PrepareStagingRoot sets it again and may switch it to the per-user root, and module stop clears
 * it. Kind folders, the work folder and the replace batch are built by appending to that string,
 * so they follow whichever root was chosen last. The work-folder cleanup and the batch rely on
 * PrepareStagingRoot having made that folder.
 */
#include "updater/records/staging_root.h"

#include "persistence/data_folders.h"
#include "persistence/file_errors.h"
#include "persistence/file_ops.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "util/format.h"
#include "util/module_count.h"
#include "util/paths.h"
#include "util/translate.h"

namespace corvela {
namespace {
TModuleCount gModule;
std::u16string gStagingRoot;

constexpr char16_t kRootName[] = u"QXCfgFileUpdate";
constexpr char16_t kWorkFolder[] = u".work/";

std::u16string SharedRoot() { return platform::TempFolderPath() + kRootName + u"/"; }
std::u16string UserRoot() { return platform::TempFolderPath() + kRootName + u"-" + platform::UserIdText() + u"/"; }

// Turns the result of MakePrivateFolder into errors. pfReady returns. pfForeign and pfNotAFolder
// raise EDirectoryError with the refusal text. pfFailed, or any value the switch does not list,
// reaches the create-directory error below.
void Require(platform::TPrivateFolder state, const std::u16string& folder) {
  switch (state) {
    case platform::TPrivateFolder::pfReady:
      return;
    case platform::TPrivateFolder::pfForeign:
    case platform::TPrivateFolder::pfNotAFolder:
      throw EDirectoryError(Format(
          Translate(u"Staging folder \"%s\" refused: it is a link, not a folder, or belongs to another user"),
          {folder}));
    case platform::TPrivateFolder::pfFailed:
      break;
  }
  throw CreateCreateDirError(folder);
}

}  // namespace

const std::u16string& StagingRoot() { return gStagingRoot; }

void StartStagingRootModule() {
  if (gModule.Start()) gStagingRoot = SharedRoot();
}

void StopStagingRootModule() {
  if (gModule.Stop()) gStagingRoot.clear();
}

std::u16string StagingFolder(TQXConfigFileType kind) {
  return StagingRoot() + ProtocolPathOnDisk(CfgFileTypeRelPath(kind));
}

std::u16string InstalledFolder(TQXConfigFileType kind) {
  return GetUserDataFolder() + ProtocolPathOnDisk(CfgFileTypeRelPath(kind));
}

// For "APA.qxs" this gives "!APA.qxs!".
std::u16string DeletionMarkerName(std::u16string_view fileName) {
  std::u16string marker(u"!");
  return marker.append(fileName).append(u"!");
}

void PrepareStagingRoot() {
  const std::u16string temp = platform::TempFolderPath();
  if (!ForceDirectories(temp)) throw CreateCreateDirError(temp);
  gStagingRoot = SharedRoot();
  platform::TPrivateFolder state = platform::MakePrivateFolder(gStagingRoot);
  // Only a shared root owned by another user leads to the per-user root. A shared root that is a
  // link or no folder raises through Require without that fallback.
  if (state == platform::TPrivateFolder::pfForeign) {
    gStagingRoot = UserRoot();
    state = platform::MakePrivateFolder(gStagingRoot);
  }
  Require(state, gStagingRoot);
  // The work folder is made private before the dead temporaries in it are removed.
  PrepareStagingFolder(gStagingRoot + kWorkFolder);
  platform::RemoveDeadTemporaries(gStagingRoot + kWorkFolder);
}

void PrepareStagingFolder(const std::u16string& folder) { Require(platform::MakePrivateFolder(folder), folder); }

std::unique_ptr<platform::TReplaceBatch> MakeStagingBatch() {
  return std::make_unique<platform::TReplaceBatch>(gStagingRoot + kWorkFolder);
}

}  // namespace corvela

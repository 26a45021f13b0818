#include "updater/records/staging_root.h"

#include "platform/folders.h"
#include "util/module_count.h"

namespace corvela {
namespace {
TModuleCount gModule;
std::u16string gStagingRoot;
}  // namespace

const std::u16string& StagingRoot() { return gStagingRoot; }

void StartStagingRootModule() {
  if (gModule.Start()) gStagingRoot = platform::TempFolderPath() + u"QXCfgFileUpdate/";
}

void StopStagingRootModule() {
  if (gModule.Stop()) gStagingRoot.clear();
}

}  // namespace corvela

// Taking staged configuration files over, and listing what is installed.
#include <iostream>

#include "configfiles/cfg_file_info_matrices.h"
#include "persistence/persistence_module.h"
#include "tools/qxdat/commands.h"
#include "updater/records/cfg_file_update.h"
#include "updater/records/staging_root.h"
#include "updater/staged_apply.h"
#include "updater/update_lock.h"
#include "util/unicode.h"

namespace corvela::qxdat {
namespace {

// The modules these commands use, in the program's order.
class TConfigFileModules {
 public:
  TConfigFileModules() {
    StartPersistenceModule();
    StartStagingRootModule();
    StartConfigFileTypesModule();
  }
  ~TConfigFileModules() {
    StopConfigFileTypesModule();
    StopStagingRootModule();
    StopPersistenceModule();
  }
  TConfigFileModules(const TConfigFileModules&) = delete;
  TConfigFileModules& operator=(const TConfigFileModules&) = delete;
};

}  // namespace

int Apply(const TArgs&) {
  const TConfigFileModules modules;
  const TUpdateLock lock;
  TQXConfigCfgFileUpdate state(u"");
  state.Load();
  ApplyStagedFiles(state, [](TAppliedChange change, const std::u16string& relativeFile) {
    std::cout << (change == TAppliedChange::acInstalled ? "installed\t" : "removed\t") << WideToNative(relativeFile)
              << '\n';
  });
  return Flushed();
}

}  // namespace corvela::qxdat

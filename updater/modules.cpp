/*
 * Starts the updater's modules in table order and counts each only once its Start has returned. A
 * failed start or the destructor then stops exactly the started ones, newest first.
 */
#include "updater/modules.h"

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/cfg_file_observer.h"
#include "configfiles/config_file_modules.h"
#include "metadata/lang_utils.h"
#include "metadata/metadata_objects.h"
#include "net/http_module.h"
#include "persistence/persistence_module.h"
#include "settings/settings_module.h"
#include "updater/records/staging_root.h"
#include "updater/update_endpoint.h"
#include "util/boot_trace.h"
#include "util/notifier.h"

namespace corvela {
namespace {

struct TModule {
  void (*Start)();
  void (*Stop)();
};

// The order matters: each module may use those before it. Presetting the
// update endpoint loads the system settings, which writes trace lines.
constexpr TModule kModules[] = {
    {StartPersistenceModule, StopPersistenceModule},
    {StartBootTraceModule, StopBootTraceModule},
    {StartNotifierModule, StopNotifierModule},
    {StartSettingsModule, StopSettingsModule},
    {StartStagingRootModule, StopStagingRootModule},
    {StartConfigFileTypesModule, StopConfigFileTypesModule},
    {StartUpdateEndpointModule, StopUpdateEndpointModule},
    {StartLangUtilsModule, StopLangUtilsModule},
    {StartMetaDataObjectsModule, StopMetaDataObjectsModule},
    {StartCfgFileObserversModule, StopCfgFileObserversModule},
    {StartCfgFileClassesModule, StopCfgFileClassesModule},
    {StartThemeClassesModule, StopThemeClassesModule},
    {StartHttpModule, StopHttpModule},
};

}  // namespace

TCfgUpdaterModules::TCfgUpdaterModules() {
  try {
    for (const TModule& module : kModules) {
      module.Start();
      // A Start that throws is not counted: if the fourth fails, FStarted is 3 and only the first
      // three are stopped.
      ++FStarted;
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the started modules are stopped here
    // before the error is rethrown.
    StopStarted();
    throw;
  }
}

TCfgUpdaterModules::~TCfgUpdaterModules() { StopStarted(); }

// The pre-decrement makes the index point at the last started module; FStarted ends at 0, so a
// later call stops nothing.
void TCfgUpdaterModules::StopStarted() noexcept {
  while (FStarted > 0) kModules[--FStarted].Stop();
}

}  // namespace corvela

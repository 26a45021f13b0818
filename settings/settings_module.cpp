/*
 * Pairs start and stop calls through a module counter, and frees the system and user settings
 * objects only when Stop returns true.
 */
#include "settings/settings_module.h"

#include "settings/config_sys.h"
#include "settings/config_user.h"
#include "util/module_count.h"

namespace corvela {
namespace {
TModuleCount gModule;
}

void StartSettingsModule() { gModule.Start(); }

void StopSettingsModule() {
  if (gModule.Stop()) {
    FreeConfigSys();
    FreeConfigUser();
  }
}

}  // namespace corvela

/*
 * Counts start and stop calls with a module counter and frees the configuration manager once Stop
 * returns true.
 */
#include "persistence/persistence_module.h"

#include "persistence/config_manager.h"
#include "util/module_count.h"

namespace corvela {
namespace {
TModuleCount gModule;
}

void StartPersistenceModule() { gModule.Start(); }

void StopPersistenceModule() {
  if (gModule.Stop()) FreeConfigManager();
}

}  // namespace corvela

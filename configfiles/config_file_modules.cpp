/*
 * Starts and stops the configuration-file classes and the theme classes. Each pair is guarded by
 * its own TModuleCount, so only a call for which Start or Stop answers true does the work.
 */
#include "configfiles/config_file_modules.h"

#include "configfiles/custom_config_data.h"
#include "configfiles/custom_config_list.h"
#include "configfiles/theme_config_file.h"
#include "configfiles/theme_manager.h"
#include "util/boot_trace.h"
#include "util/module_count.h"

namespace corvela {
namespace {
TModuleCount gClassesModule;
TModuleCount gThemesModule;
}  // namespace

void StartCfgFileClassesModule() {
  if (!gClassesModule.Start()) return;
  WriteBootTrace(u"before QXCfgFileClasses");
  // Creates the shared empty usage record now, before any listing asks for it.
  EmptyItemData();
  TQXCustomConfigList::FreeInstances();
  WriteBootTrace(u"after QXCfgFileClasses");
}

void StopCfgFileClassesModule() {
  if (gClassesModule.Stop()) TQXCustomConfigList::FreeInstances();
}

void StartThemeClassesModule() {
  if (!gThemesModule.Start()) return;
  WriteBootTrace(u"QXThemeClasses Start");
  FreeDefaultTheme();
  CreateThemeManager();
  WriteBootTrace(u"QXThemeClasses End");
}

void StopThemeClassesModule() {
  if (!gThemesModule.Stop()) return;
  FreeDefaultTheme();
  FreeThemeManager();
}

}  // namespace corvela

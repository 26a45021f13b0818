/*
 * Keeps one process-wide theme manager that the module creates and frees. Switching loads a theme
 * through the theme listings and registers its skin with any attached skin manager. CurrentTheme
 * falls back to the default theme whenever there is no manager or no theme.
 */
#include "configfiles/theme_manager.h"

#include "configfiles/theme_config_list.h"
#include "util/exception.h"
#include "util/translate.h"

namespace corvela {
namespace {
std::unique_ptr<TQXThemeManager> gThemeManager;
}  // namespace

bool TQXThemeManager::SwitchTheme(const std::u16string& themeName) {
  if (FSkins) FSkins->ClearSkins();
  FCurrTheme = TThemeConfigList::GetTheme(themeName);
  // A missing theme leaves FCurrTheme empty but keeps FThemeName, so IsClassicTheme still answers
  // for the old name.
  if (!FCurrTheme) return false;
  // The skin registers under the file's name, which the lookup matched
  // ignoring letter case.
  FThemeName = FCurrTheme->Name();
  if (FSkins) {
    FSkins->AddSkin(FCurrTheme->SpSkinIniStrings());
    FSkins->SetSelectedSkin(FThemeName);
  }
  return true;
}

TQXThemeManager& ThemeManager() {
  if (!gThemeManager) throw Exception(Translate(u"The theme manager is not running"));
  return *gThemeManager;
}

void CreateThemeManager() { gThemeManager = std::make_unique<TQXThemeManager>(); }

void FreeThemeManager() { gThemeManager.reset(); }

TThemeConfigFile& CurrentTheme() {
  if (gThemeManager && gThemeManager->CurrTheme()) return *gThemeManager->CurrTheme();
  return DefaultTheme();
}

}  // namespace corvela

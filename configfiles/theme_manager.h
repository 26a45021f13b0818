// The theme the application paints with, and switching to another one.
#pragma once

#include <memory>
#include <string>

#include "configfiles/skin_manager.h"
#include "configfiles/theme_config_file.h"

namespace corvela {

class TQXThemeManager {
 public:
  // The skins go nowhere until a skin manager is attached.
  void SetSkinManager(TSkinManager* skins) { FSkins = skins; }

  // Loads the theme of that name and makes it current, also when there is
  // none (then the name stays). A found theme's skin becomes the only and
  // selected one. A load error reaches the caller and keeps the current
  // theme. True when a theme was found.
  bool SwitchTheme(const std::u16string& themeName);
  bool IsClassicTheme() const { return corvela::IsClassicTheme(FThemeName); }

  // Nothing while no theme is switched in.
  TThemeConfigFile* CurrTheme() const { return FCurrTheme.get(); }
  const std::u16string& ThemeName() const { return FThemeName; }

 private:
  // Shared with the listing item the theme was loaded for: reloading the
  // listing must not pull the theme from under the painting code.
  std::shared_ptr<TThemeConfigFile> FCurrTheme;
  std::u16string FThemeName;
  TSkinManager* FSkins = nullptr;
};

// The process-wide manager; raises Exception outside the theme module's life.
TQXThemeManager& ThemeManager();
void CreateThemeManager();
void FreeThemeManager();

// The current theme, or the default theme while none is switched in.
TThemeConfigFile& CurrentTheme();

}  // namespace corvela

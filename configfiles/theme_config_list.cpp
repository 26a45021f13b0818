#include "configfiles/theme_config_list.h"

namespace corvela {

std::shared_ptr<TThemeConfigFile> TThemeConfigList::GetTheme(std::u16string_view themeName) {
  TQXCustomConfigItem* item = FindByNameAll<TThemeConfigList>(themeName);
  if (!item) return nullptr;
  item->SetCfgFile(nullptr);
  auto theme = std::make_shared<TThemeConfigFile>();
  // The item's own spelling: letter case matters on disk.
  theme->LoadFromFile(item->Owner()->InfoMatrix().FileName(item->Name(), item->Owner()->IsUser()));
  item->SetCfgFile(theme);
  return theme;
}

}  // namespace corvela

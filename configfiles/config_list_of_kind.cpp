/*
 * Creates an unloaded listing for a kind: TThemeConfigList for its own kind, and
 * TQXCustomConfigList for every other kind.
 */
#include "configfiles/config_list_of_kind.h"

#include "configfiles/theme_config_list.h"

namespace corvela {

std::unique_ptr<TQXCustomConfigList> MakeConfigList(TQXConfigFileType kind, bool isUser) {
  if (kind == TThemeConfigList::kCfgFileType) return std::make_unique<TThemeConfigList>(isUser);
  return std::make_unique<TQXCustomConfigList>(kind, isUser);
}

}  // namespace corvela

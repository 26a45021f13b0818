// The listings of the themes, and themes loaded by name from them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "configfiles/custom_config_list.h"
#include "configfiles/theme_config_file.h"

namespace corvela {

class TThemeConfigList : public TQXCustomConfigList {
 public:
  static constexpr TQXConfigFileType kCfgFileType = TQXConfigFileType::cftTheme;

  explicit TThemeConfigList(bool isUser) : TQXCustomConfigList(kCfgFileType, isUser) {}

  std::u16string RootName() const override { return u"ThemeList"; }

  // The theme of that name (system themes first) loaded anew from its file
  // and kept by its listing item; nothing when no item has the name. The
  // theme the item held before is let go; a load error reaches the caller
  // and leaves the item without a theme.
  static std::shared_ptr<TThemeConfigFile> GetTheme(std::u16string_view themeName);
};

}  // namespace corvela

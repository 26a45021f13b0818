/*
 * Builds the EQXConfigFile errors for loading, saving, upgrading and missing modules. Each message
 * is translated first and only then has the file name or title substituted by Format, so the
 * catalogue entries keep their %s placeholder.
 */
#include "configfiles/config_file_errors.h"

#include "util/format.h"
#include "util/translate.h"

namespace corvela {

EQXConfigFile CreateConfigFileLoadError(const std::u16string& fileName) {
  return EQXConfigFile(Format(Translate(u"Load config file \"%s\" error"), {fileName}));
}

// Names no file, because it is the text itself that was refused.
EQXConfigFile CreateConfigFileContentError() { return EQXConfigFile(Translate(u"Load config file content error")); }

EQXConfigFile CreateConfigFileSaveError(const std::u16string& fileName) {
  return EQXConfigFile(Format(Translate(u"Save config file \"%s\" error"), {fileName}));
}

EQXConfigFile CreateConfigFileUpgradeError(const std::u16string& displayName) {
  return EQXConfigFile(Format(Translate(u"Your config file \"%s\" is in an older format and can not be upgraded "
                                        u"automatically, please update to the latest version"),
                              {displayName}));
}

EQXConfigFile CreateConfigFileModuleError(const std::u16string& title) {
  return EQXConfigFile(Format(
      Translate(u"The depended module of your config file \"%s\" is not found, please update to the latest version"),
      {title}));
}

}  // namespace corvela

// The error of every configuration-file operation and its five messages.
// Each factory fills its translated text and returns the error for the
// caller to raise.
#pragma once

#include <string>

#include "util/exception.h"

namespace corvela {

class EQXConfigFile : public Exception {
 public:
  using Exception::Exception;
};

// "Load config file "<fileName>" error": the file could not be read or holds no document.
EQXConfigFile CreateConfigFileLoadError(const std::u16string& fileName);
// "Load config file content error": the text holds no configuration-file document.
EQXConfigFile CreateConfigFileContentError();
// "Save config file "<fileName>" error".
EQXConfigFile CreateConfigFileSaveError(const std::u16string& fileName);
// The body of an older document could not be converted; names the file as the user sees it.
EQXConfigFile CreateConfigFileUpgradeError(const std::u16string& displayName);
// A module the file depends on is missing; names the file by its title.
EQXConfigFile CreateConfigFileModuleError(const std::u16string& title);

}  // namespace corvela

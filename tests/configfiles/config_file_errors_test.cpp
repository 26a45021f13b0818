/*
 * Checks that each configuration-file error builds its message from its argument, copied as
 * written and not treated as a format string, and that the same message is seen through the base
 * Exception.
 */
#include "configfiles/config_file_errors.h"

#include <gtest/gtest.h>

#include <string>

#include "util/unicode.h"

namespace corvela {
namespace {

TEST(ConfigFileErrors, EachMessageNamesItsArgumentInItsOwnText) {
  // A name with a placeholder in it must come out as written.
  const std::u16string name = u"/tmp/a %s \u00E9.qxs";
  const struct {
    EQXConfigFile Error;
    std::u16string Message;
  } cases[] = {
      {CreateConfigFileLoadError(name), u"Load config file \"" + name + u"\" error"},
      {CreateConfigFileContentError(), u"Load config file content error"},
      {CreateConfigFileSaveError(name), u"Save config file \"" + name + u"\" error"},
      {CreateConfigFileUpgradeError(u"APA.qxs"),
       u"Your config file \"APA.qxs\" is in an older format and can not be upgraded automatically, please update to "
       u"the latest version"},
      {CreateConfigFileModuleError(u"My Title"),
       u"The depended module of your config file \"My Title\" is not found, please update to the latest version"},
  };
  for (const auto& c : cases) {
    // Messages are compared as UTF-8 so that a failure prints readable text.
    EXPECT_EQ(WideToUtf8(c.Error.Message()), WideToUtf8(c.Message));
    // Handlers of the product's errors catch it.
    const Exception& base = c.Error;
    // The base reference is bound to the object itself, so this reads the message through the
    // Exception type.
    EXPECT_EQ(base.Message(), c.Message);
  }
}

}  // namespace
}  // namespace corvela

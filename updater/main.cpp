// CfgUpdater: brings the application's configuration files up to date.
#include <exception>
#include <iostream>

#include "updater/entry.h"
#include "updater/modules.h"
#include "util/unicode.h"

int main(int argc, char** argv) {
  corvela::TArguments arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(corvela::NativeToWide(argv[i]));
  try {
    corvela::TCfgUpdaterModules modules;
    return corvela::RunCfgUpdater(arguments);
  } catch (const std::exception& error) {
    // Errors before the entry point's guard, such as a broken settings file
    // met while the modules start.
    std::cerr << error.what() << std::endl;
    return 1;
  }
}

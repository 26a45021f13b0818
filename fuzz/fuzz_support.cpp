/*
 * Builds one private process environment for the fuzz harnesses on first use: a fresh temporary
 * folder, the user-folder variables pointed into it, and then the shared modules.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <random>
#include <system_error>

#include "updater/modules.h"

namespace corvela::fuzz {
namespace {

// Members in this order: the modules stop before their folder goes.
struct TFuzzProcess {
  std::filesystem::path Folder = MakeFolder();
  // Computed during member initialization so the variables are set before Modules is constructed.
  bool Pointed = PointUserFolders();
  TCfgUpdaterModules Modules;

  ~TFuzzProcess() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }

  static std::filesystem::path MakeFolder() {
    std::random_device random;
    for (;;) {
      const auto folder = std::filesystem::temp_directory_path() /
                          ("corvela-fuzz-" + std::to_string(random()) + std::to_string(random()));
      // create_directory returns false when the name already exists, so another random name is
      // tried.
      if (std::filesystem::create_directory(folder)) return folder;
    }
  }

  bool PointUserFolders() const {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      const auto sub = Folder / name;
      std::filesystem::create_directories(sub);
      std::filesystem::permissions(sub, std::filesystem::perms::owner_all);
      setenv(name, sub.c_str(), 1);
    }
    return true;
  }
};

}  // namespace

const std::filesystem::path& StartModules() {
  // A function-local static, built on the first call only and destroyed at exit.
  static TFuzzProcess process;
  return process.Folder;
}

}  // namespace corvela::fuzz

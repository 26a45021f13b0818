// A folder of files made once per benchmark program run, and a listing that
// scans such a folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "configfiles/independent_config_list.h"
#include "util/unicode.h"

namespace corvela::bench {

// A folder of the system's temporary folder, named after the program and its
// process, removed with its files when the object goes.
class TBenchFolder {
 public:
  explicit TBenchFolder(const std::string& name)
      : FPath(std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FPath);
  }
  ~TBenchFolder() { std::filesystem::remove_all(FPath); }
  TBenchFolder(const TBenchFolder&) = delete;
  TBenchFolder& operator=(const TBenchFolder&) = delete;

  // With its separator at the end, as folder scans take it.
  std::u16string Name() const { return Utf8ToWide(FPath.string() + "/"); }

 private:
  std::filesystem::path FPath;
};

class TFolderList : public TIndependentConfigList {
 public:
  using TIndependentConfigList::LoadFromFolder;
};

}  // namespace corvela::bench

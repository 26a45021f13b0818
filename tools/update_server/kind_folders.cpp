/*
 * Builds, once, the list of protocol folder names from the client's configuration-file type table,
 * and answers whether a folder name is in it.
 */
#include "tools/update_server/kind_folders.h"

#include <algorithm>

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/config_file_type.h"
#include "util/unicode.h"

namespace corvela::update_server {
namespace {

// "Styles\" as "Styles".
std::string FolderName(const std::u16string& relPath) { return WideToNative(relPath.substr(0, relPath.size() - 1)); }

}  // namespace

const std::vector<std::string>& KindFolders() {
  // Taken from the client's own table, so both sides agree on the folders.
  static const std::vector<std::string> folders = [] {
    // The type module is started only around the table reads. The static is initialised once, even
    // across threads, as the language guarantees.
    StartConfigFileTypesModule();
    std::vector<std::string> names;
    // Each kind adds two names, its folder and then its ".Volumes" twin.
    for (TQXConfigFileType kind : kConfigFileTypes) {
      names.push_back(FolderName(CfgFileTypeRelPath(kind)));
      names.push_back(FolderName(CfgFileTypeRelPathVolumes(kind)));
    }
    StopConfigFileTypesModule();
    return names;
  }();
  return folders;
}

bool IsKindFolder(std::string_view folder) {
  const auto& folders = KindFolders();
  // Names must match exactly, case included.
  return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

}  // namespace corvela::update_server

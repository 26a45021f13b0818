/*
 * Builds every data path from one of two roots: the "Roaming" folder beside the program, or the
 * platform's special folders with the product's own subfolder. The config folder and config file
 * paths are built on the user data folder.
 */
#include "persistence/data_folders.h"

#include "persistence/file_ops.h"
#include "platform/files.h"
#include "util/paths.h"

namespace corvela {
namespace {

const std::u16string& RoamingFolder() {
  // Built once per process. Since the program folder ends with a separator, the suffix joins it
  // directly.
  static const std::u16string folder = GetProgramFolder() + u"Roaming/";
  return folder;
}

}  // namespace

std::u16string GetProgramFileName() { return platform::ProgramFilePath(); }

std::u16string GetProgramFolder() { return ExtractFilePath(GetProgramFileName()); }

std::u16string GetFileNameWithoutExt(std::u16string_view path) {
  std::u16string name = ExtractFileName(path);
  // Drops as many trailing characters as the extension has, so "report.dat" with the extension
  // ".dat" gives "report".
  name.resize(name.size() - ExtractFileExt(name).size());
  return name;
}

std::u16string GetSpecialFolder(platform::TSpecialFolder folder) {
  const std::u16string path = platform::SpecialFolderPath(folder);
  if (path.empty() || !ForceDirectories(path)) return u"";
  return IncludeTrailingPathDelimiter(path);
}

bool IsPortableInstall() {
  // Cached on first call, so a "Roaming" folder created later has no effect until the next
  // process.
  static const bool portable = platform::PathKind(RoamingFolder()) == platform::TPathKind::pkDirectory;
  return portable;
}

std::u16string GetUserDataFolder() {
  if (IsPortableInstall()) return RoamingFolder() + u"AppData/";
  return GetSpecialFolder(platform::TSpecialFolder::sfAppData) + u"Corvela/";
}

std::u16string GetUserDocumentsFolder() {
  if (IsPortableInstall()) return RoamingFolder() + u"Documents/";
  return GetSpecialFolder(platform::TSpecialFolder::sfPersonal) + u"Corvela/";
}

std::u16string GetConfigFolder() { return GetUserDataFolder() + u"Config/"; }

std::u16string GetConfigFilePath(std::u16string_view name) { return GetConfigFolder() + std::u16string(name); }

// Unlike GetSpecialFolder, this neither creates the folder nor adds a separator.
std::u16string GetDocumentsPath() { return platform::SpecialFolderPath(platform::TSpecialFolder::sfPersonal); }

}  // namespace corvela

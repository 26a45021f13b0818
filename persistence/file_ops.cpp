/*
 * Wraps platform file calls as the file operations that persistence uses: existence, deletion,
 * copying, long-path prefixing, creating nested folders and reading the last-write time. Most
 * functions forward to a single platform call. ForceDirectories recurses upward until it reaches
 * an existing ancestor or an empty parent, then creates each missing folder on the way back down.
 */
#include "persistence/file_ops.h"

#include "persistence/file_errors.h"
#include "platform/files.h"
#include "util/paths.h"
#include "util/translate.h"

namespace corvela {

bool FileExists(const std::u16string& path) { return platform::PathKind(path) == platform::TPathKind::pkFile; }

bool DeleteFile(const std::u16string& path) { return platform::RemoveFile(path); }

bool CopyFileLong(const std::u16string& source, const std::u16string& destination, bool overwrite) {
  return platform::CopyFile(source, destination, overwrite);
}

std::u16string ToLongPath(std::u16string_view path) {
  constexpr std::u16string_view kPrefix = u"\\\\?\\";
  if (path.starts_with(kPrefix)) return std::u16string(path);
  // A network path drops its two leading backslashes and gets "UNC\" after the prefix, so
  // "\\srv\share" becomes "\\?\UNC\srv\share".
  if (path.starts_with(u"\\\\")) return std::u16string(kPrefix) + u"UNC\\" + std::u16string(path.substr(2));
  return std::u16string(kPrefix) + std::u16string(path);
}

bool ForceDirectories(std::u16string_view folder) {
  if (folder.empty()) throw EDirectoryError(Translate(u"Unable to create directory"));
  const std::u16string dir = ExcludeTrailingPathDelimiter(folder);
  // An existing directory stops the recursion. So does text that is empty once its trailing
  // delimiter is removed.
  if (dir.empty() || platform::PathKind(dir) == platform::TPathKind::pkDirectory) return true;
  const std::u16string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(dir));
  // The parent is created first. If that fails, this folder is not attempted. A bare name yields
  // an empty parent and goes straight to MakeDirectory.
  if (!parent.empty() && !ForceDirectories(parent)) return false;
  return platform::MakeDirectory(dir);
}

std::optional<TDateTime> GetFileDateTime(const std::u16string& path) {
  const auto time = platform::LastWriteTime(path);
  if (!time) return std::nullopt;
  return EncodeDateTime(platform::LocalTimeFromUnix(time->Seconds, time->Nanoseconds));
}

}  // namespace corvela

/*
 * Splits and joins paths as text around the platform separator, without touching the file system,
 * and checks names that must stay within one folder.
 */
#include "util/paths.h"

#include <algorithm>
#include <cstdint>

#include "platform/files.h"

namespace corvela {
namespace {
constexpr char16_t kDelim = platform::kPathDelim;
}

std::u16string ExtractFilePath(std::u16string_view path) {
  const size_t delim = path.rfind(kDelim);
  return delim == std::u16string_view::npos ? u"" : std::u16string(path.substr(0, delim + 1));
}

std::u16string ExtractFileName(std::u16string_view path) {
  const size_t delim = path.rfind(kDelim);
  return std::u16string(delim == std::u16string_view::npos ? path : path.substr(delim + 1));
}

std::u16string ExtractFileExt(std::u16string_view path) {
  const std::u16string name = ExtractFileName(path);
  // The dot is sought in the name part only. With a '/' separator, "v1.2/readme" gives nothing and
  // "a.tar.gz" gives ".gz".
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? u"" : name.substr(dot);
}

std::u16string IncludeTrailingPathDelimiter(std::u16string_view path) {
  std::u16string result(path);
  // An empty path becomes the separator alone.
  if (result.empty() || result.back() != kDelim) result += kDelim;
  return result;
}

std::u16string ExcludeTrailingPathDelimiter(std::u16string_view path) {
  // Only one trailing separator is removed.
  if (!path.empty() && path.back() == kDelim) path.remove_suffix(1);
  return std::u16string(path);
}

std::u16string ProtocolPathOnDisk(std::u16string_view protocolPath) {
  std::u16string path(protocolPath);
  for (char16_t& c : path)
    if (c == u'\\') c = kDelim;
  return path;
}

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // Every unit is looked at, so that the compiler can check many at once.
  uint16_t unsafe = 0;
  // Each unit adds a 1 bit when it is below 0x20 or is either slash, and the bits are combined
  // without branches.
  for (char16_t c : name) unsafe |= static_cast<uint16_t>((c < 0x20) | (c == u'/') | (c == u'\\'));
  return unsafe == 0;
}

}  // namespace corvela

// Text operations on paths with the on-disk separator.
#pragma once

#include <string>
#include <string_view>

namespace corvela {

// Folder part up to and including the last separator; empty when none.
std::u16string ExtractFilePath(std::u16string_view path);
// Part after the last separator.
std::u16string ExtractFileName(std::u16string_view path);
// Extension of the file-name part with its dot; empty when none.
std::u16string ExtractFileExt(std::u16string_view path);
std::u16string IncludeTrailingPathDelimiter(std::u16string_view path);
std::u16string ExcludeTrailingPathDelimiter(std::u16string_view path);

// A path of the update protocol ("Styles\\name.qxs") with the on-disk separator.
std::u16string ProtocolPathOnDisk(std::u16string_view protocolPath);

// A name that names a file inside its folder and nothing else: not empty,
// not "." or "..", without separators of any platform or control characters.
bool IsPlainFileName(std::u16string_view name);

}  // namespace corvela

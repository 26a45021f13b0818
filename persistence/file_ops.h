// File operations of the product. Failures are reported by the result; the
// caller raises the matching error of file_errors.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/date_time.h"

namespace corvela {

// True for an existing file that is not a folder, also when the file is
// locked or its attributes may not be read.
bool FileExists(const std::u16string& path);

bool DeleteFile(const std::u16string& path);

// Copies a file, replacing an existing destination only when `overwrite`.
// The destination changes in one step: it holds the old or the new content.
bool CopyFileLong(const std::u16string& source, const std::u16string& destination, bool overwrite);

// The "\\?\" form of a Windows path that lifts the 260-character limit:
// unchanged when it has the prefix already, "\\?\UNC\server\share..." for
// a network path "\\server\share...", else the prefix in front. The path is
// taken as given; making it absolute is the caller's part.
std::u16string ToLongPath(std::u16string_view path);

// Creates the folder and every missing parent; a trailing separator is
// ignored and the root counts as existing. Empty text raises EDirectoryError.
bool ForceDirectories(std::u16string_view folder);

// Last-write time of the file in local time; nothing when it does not exist.
std::optional<TDateTime> GetFileDateTime(const std::u16string& path);

}  // namespace corvela

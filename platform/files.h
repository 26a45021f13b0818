// File-system primitives of the operating system.
//
// Paths are wide text; each backend converts them to its native form. All
// operations report failure by their result and leave errno-style details to
// LastErrorText(); none of them throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvela::platform {

// The separator of paths on disk.
inline constexpr char16_t kPathDelim = u'/';

// Reads the whole file. False when it cannot be opened or read (also for a
// folder); `bytes` is then unspecified.
bool ReadWholeFile(const std::u16string& path, std::string& bytes);

// Replaces the file's content so that a crash at any moment leaves either the
// old or the new content under `path`: the bytes go to a temporary file in the
// same folder, are flushed to the disk and then renamed over `path`. An
// existing file keeps its permission bits. Protects against a crash of the
// process or the system, not against a disk that lies about its flushes;
// after a system crash a just-replaced file may still show its old content.
bool ReplaceFile(const std::u16string& path, std::string_view bytes);

// Copies `source` to `destination` with the same guarantee as ReplaceFile;
// fails when `destination` exists and `overwrite` is false.
bool CopyFile(const std::u16string& source, const std::u16string& destination, bool overwrite);

// Appends under an exclusive lock shared by every process that appends this
// way; the lock is released when the process ends, however it ends. A file
// that is missing or empty first receives `header`.
bool AppendLocked(const std::u16string& path, std::string_view header, std::string_view bytes);

enum class TPathKind { pkMissing, pkFile, pkDirectory };

// What the path names. A file whose attributes cannot be read for a reason
// other than its absence is looked for in its folder's listing, so that a
// file the caller may not inspect still counts as existing.
TPathKind PathKind(const std::u16string& path);

bool RemoveFile(const std::u16string& path);

// Creates one folder; true also when it already exists as a folder.
bool MakeDirectory(const std::u16string& path);

struct TFileTime {
  int64_t Seconds;      // since 1970-01-01 UTC
  int32_t Nanoseconds;
};
std::optional<TFileTime> LastWriteTime(const std::u16string& path);

// Text of the last failed call of this thread, for diagnostics.
std::u16string LastErrorText();

}  // namespace corvela::platform

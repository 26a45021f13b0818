// File-system primitives of the operating system.
//
// Paths are wide text; each backend converts them to its native form. All
// operations report failure by their result and leave errno-style details to
// LastErrorText(); none of them throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvela::platform {

// The separator of paths on disk.
inline constexpr char16_t kPathDelim = u'/';

// The largest file a read takes: sizes are signed 32-bit numbers in the
// product's file formats.
inline constexpr int64_t kMaxReadSize = INT32_MAX;

// Reads the whole regular file. False when it cannot be opened or read, is
// not a regular file (a folder, FIFO or device, which never blocks the
// caller) or holds more than kMaxReadSize bytes; `bytes` is then unspecified.
bool ReadWholeFile(const std::u16string& path, std::string& bytes);

// The first `maxBytes` bytes of the regular file, or all of a shorter one;
// refuses what ReadWholeFile refuses, whatever its size.
bool ReadFilePrefix(const std::u16string& path, size_t maxBytes, std::string& bytes);

enum class TReadStatus { rsRead, rsMissing, rsRefused, rsFailed };

// ReadWholeFile for folders that only the user may reach: a link is not
// followed, and what is not a regular file of the user's own is refused
// without being read.
TReadStatus ReadOwnFile(const std::u16string& path, std::string& bytes);

// What stands at `path` itself, a link not followed.
enum class TEntryKind { ekMissing, ekOwnFile, ekOther };
TEntryKind EntryKind(const std::u16string& path);

// Replaces the file's content so that a crash at any moment leaves either the
// old or the new content under `path`: the bytes go to a temporary file in the
// same folder, are flushed to the disk and then renamed over `path`. An
// existing file keeps its permission bits. Protects against a crash of the
// process or the system, not against a disk that lies about its flushes;
// after a system crash a just-replaced file may still show its old content.
//
// The temporary is named "NAME.tmp<pid>-<n>" (NAME cut short where the whole
// would pass the file-name limit). A successful replacement removes the
// temporaries of `path` that writers which died left behind.
bool ReplaceFile(const std::u16string& path, std::string_view bytes);

// Replaces many files, made durable together. Each file goes to a temporary
// in `workFolder`, a folder on the same file system that no reader of the
// files' folders looks into; Commit flushes the file system once and then
// renames every temporary over its path in the order added, replacing (never
// following) whatever stands there. Until its rename a path keeps its old
// content, so a crash at any moment leaves old or whole new files. The files
// are private to the user; temporaries not committed go with the batch.
class TReplaceBatch {
 public:
  explicit TReplaceBatch(std::u16string workFolder);
  ~TReplaceBatch();
  TReplaceBatch(const TReplaceBatch&) = delete;
  TReplaceBatch& operator=(const TReplaceBatch&) = delete;

  // Writes the bytes for `path`, in place of any added for it before.
  bool Add(const std::u16string& path, std::string_view bytes);
  // Drops what was added for `path`.
  void Discard(const std::u16string& path);
  // False at the first failure, with FailedPath naming the file (or the work
  // folder, when the flush failed); the files not renamed by then are
  // dropped. The batch is empty afterwards either way.
  bool Commit();
  const std::u16string& FailedPath() const { return FFailedPath; }

 private:
  class TPending;
  std::u16string FWorkFolder;
  // In the order added; a discarded file leaves an empty place.
  std::vector<std::unique_ptr<TPending>> FPending;
  // Where each path's file stands in FPending.
  std::unordered_map<std::u16string, size_t> FPlaces;
  std::u16string FFailedPath;
};

// Removes from `folder` the temporaries of writers that died or that are
// clearly stale, never those of a running writer.
void RemoveDeadTemporaries(const std::u16string& folder);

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

enum class TPrivateFolder { pfReady, pfForeign, pfNotAFolder, pfFailed };

// Makes `path` a folder that only the user can reach: created with access
// for the user alone when missing; a folder of the user's own that is open
// to others is closed, and the files other users put there meanwhile are
// removed. pfForeign when another user owns what stands there, pfNotAFolder
// for a link or anything else of the user's own; neither is changed.
TPrivateFolder MakePrivateFolder(const std::u16string& path);

struct TFileTime {
  int64_t Seconds;      // since 1970-01-01 UTC
  int32_t Nanoseconds;
};
// Names (without folder) of the entries of `folder` whose names end with
// `extension`, compared ignoring ASCII letter case, in the order the file
// system gives them; links and sub-folders included. Empty when the folder
// cannot be read.
std::vector<std::u16string> FindFiles(const std::u16string& folder, std::u16string_view extension);

std::optional<TFileTime> LastWriteTime(const std::u16string& path);

// Text of the last failed call of this thread, for diagnostics.
std::u16string LastErrorText();

}  // namespace corvela::platform

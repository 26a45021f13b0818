// POSIX file-system primitives.
//
//   Temporary names and the removal of dead writers' temporaries
//   TTempFile          temporary file that is renamed into place
//   Read / replace / copy / append
//   Queries and folders
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/files.h"
#include "platform/unique_fd_posix.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela::platform {
namespace {

std::string Native(const std::u16string& path) { return WideToNative(path); }

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

using TDirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

// ---- Temporary names ----

// "NAME.tmp<pid>-<n>"; NAME is cut so that the whole stays within the
// file-name limit, which a name of the full length would pass.
std::string TempName(const std::string& name, unsigned serial) {
  const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial);
  return name.substr(0, std::min(name.size(), NAME_MAX - suffix.size())) + suffix;
}

struct TTempNameParts {
  std::string_view Stem;
  pid_t Writer;
};

std::optional<TTempNameParts> ParseTempName(std::string_view entry) {
  const size_t tmp = entry.rfind(".tmp");
  if (tmp == std::string_view::npos) return std::nullopt;
  const std::string_view rest = entry.substr(tmp + 4);
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash + 1 == rest.size()) return std::nullopt;
  pid_t writer = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, writer);
  if (error != std::errc() || end != rest.data() + dash || writer <= 0) return std::nullopt;
  for (char c : rest.substr(dash + 1))
    if (c < '0' || c > '9') return std::nullopt;
  return TTempNameParts{entry.substr(0, tmp), writer};
}

// A temporary of `target`, whose name may have been cut short.
bool IsTempOf(std::string_view entry, std::string_view stem, std::string_view target) {
  return stem == target || (entry.size() == NAME_MAX && target.starts_with(stem));
}

// No write takes a day: a temporary that old is left over, whatever runs
// under its writer's process number now.
constexpr time_t kStaleSeconds = 24 * 60 * 60;

// Whether a process runs under the number: a zombie that nobody reaped, or a
// thread of another process that now holds the number, does not count.
bool ProcessRuns(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  std::unique_ptr<FILE, int (*)(FILE*)> status(std::fopen(path, "re"), std::fclose);
  if (!status) return errno == ENOENT ? false : ::kill(pid, 0) == 0 || errno == EPERM;
  char line[256];
  while (std::fgets(line, sizeof line, status.get())) {
    if (std::strncmp(line, "State:", 6) == 0) {
      const char state = line[6 + std::strspn(line + 6, " \t")];
      if (state == 'Z' || state == 'X') return false;
    }
    if (std::strncmp(line, "Tgid:", 5) == 0) return std::atoi(line + 5) == pid;
  }
  return true;
}

bool WriterGone(pid_t writer, const struct stat& info) {
  if (std::time(nullptr) - info.st_mtime > kStaleSeconds) return true;
  return writer != ::getpid() && !ProcessRuns(writer);
}

// Removes the dead writers' temporaries in `folder`: all of them, or only
// those of the file named `target`.
void RemoveTemporaries(const std::string& folder, const std::string* target) {
  const int saved = errno;
  TDirPtr dir(::opendir(folder.c_str()), ::closedir);
  while (dir) {
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    const std::string_view name = entry->d_name;
    const auto parts = ParseTempName(name);
    if (!parts || (target && !IsTempOf(name, parts->Stem, *target))) continue;
    struct stat info;
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && WriterGone(parts->Writer, info))
      ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
  errno = saved;
}

// A new file in `folder` that becomes `target` on Commit and is removed
// when it goes out of scope uncommitted.
class TTempFile {
 public:
  TTempFile(const std::string& folder, std::string target, mode_t mode) : FTarget(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    const std::string name = NameOf(FTarget);
    for (int attempt = 0; attempt < 100 && !FFd.Valid(); ++attempt) {
      FPath = folder + "/" + TempName(name, counter++);
      FFd.Reset(::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (!FFd.Valid() && errno != EEXIST) break;
    }
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  ~TTempFile() {
    if (!FCommitted) {
      const int saved = errno;
      FFd.Reset();
      if (!FPath.empty()) ::unlink(FPath.c_str());
      errno = saved;
    }
  }

  bool Valid() const { return FFd.Valid(); }
  int Fd() const { return FFd.Get(); }

  bool Commit(bool overwrite) { return Finish(true) && Rename(overwrite); }

  // Closes the written file, flushed to the disk first with `flush`.
  bool Finish(bool flush) {
    if (!FFd.Valid()) return false;
    return (!flush || ::fsync(FFd.Get()) == 0) && FFd.Close();
  }

  // Gives the finished file its name.
  bool Rename(bool overwrite) {
    if (FPath.empty() || FFd.Valid()) return false;
    const int renamed = overwrite
                            ? ::rename(FPath.c_str(), FTarget.c_str())
                            : ::renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) return false;
    // The folder is not flushed: the rename is atomic either way, and after a
    // system crash the name shows the old or the new content. A flush per
    // file would double the cost of an update run staging thousands of files.
    FCommitted = true;
    return true;
  }

 private:
  std::string FTarget;
  std::string FPath;
  TUniqueFd FFd;
  bool FCommitted = false;
};

// Mode for a replacement: that of the file it replaces, else the default of
// a new file (reduced by the umask when the file is created).
mode_t ReplacementMode(const std::string& target, bool& exists) {
  struct stat info;
  exists = ::stat(target.c_str(), &info) == 0;
  return exists ? (info.st_mode & 07777) : 0666;
}

TReadStatus Refused(int error) {
  errno = error;
  return TReadStatus::rsRefused;
}

// read(), again when a signal interrupted it.
ssize_t ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Opens without blocking on a FIFO or device and takes regular files only.
// With `whole` the file must hold at most `limit` bytes, else only its first
// `limit` bytes are read. The size is a hint only, as the file may change
// while it is read.
TReadStatus ReadRegular(const std::string& path, std::string& bytes, bool ownOnly, size_t limit, bool whole) {
  TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (ownOnly ? O_NOFOLLOW : 0)));
  if (!fd.Valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return TReadStatus::rsMissing;
    return errno == ELOOP && ownOnly ? TReadStatus::rsRefused : TReadStatus::rsFailed;
  }
  struct stat info;
  if (::fstat(fd.Get(), &info) != 0) return TReadStatus::rsFailed;
  if (!S_ISREG(info.st_mode)) return Refused(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (ownOnly && info.st_uid != ::geteuid()) return Refused(EPERM);
  if (whole && static_cast<uint64_t>(info.st_size) > limit) return Refused(EFBIG);
  // One byte past the limit tells a whole file that is too large.
  const size_t most = whole ? limit + 1 : limit;
  bytes.clear();
  bytes.resize(std::min(static_cast<size_t>(info.st_size), limit));
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > limit) return Refused(EFBIG);
      if (filled == most) break;
      // Most files end at the size seen: a small read tells, without first
      // growing and zero-filling the buffer for more.
      char probe[4096];
      const ssize_t got = ReadSome(fd.Get(), probe, std::min(sizeof probe, most - filled));
      if (got < 0) return TReadStatus::rsFailed;
      if (got == 0) break;
      bytes.append(probe, static_cast<size_t>(got));
      filled += static_cast<size_t>(got);
      bytes.resize(std::min(filled + 64 * 1024, most));
      continue;
    }
    const ssize_t got = ReadSome(fd.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) return TReadStatus::rsFailed;
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return TReadStatus::rsRead;
}

}  // namespace

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
  return ReadRegular(Native(path), bytes, false, kMaxReadSize, true) == TReadStatus::rsRead;
}

bool ReadFilePrefix(const std::u16string& path, size_t maxBytes, std::string& bytes) {
  return ReadRegular(Native(path), bytes, false, maxBytes, false) == TReadStatus::rsRead;
}

TReadStatus ReadOwnFile(const std::u16string& path, std::string& bytes) {
  return ReadRegular(Native(path), bytes, true, kMaxReadSize, true);
}

TEntryKind EntryKind(const std::u16string& path) {
  struct stat info;
  if (::lstat(Native(path).c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TEntryKind::ekMissing : TEntryKind::ekOther;
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() ? TEntryKind::ekOwnFile : TEntryKind::ekOther;
}

bool ReplaceFile(const std::u16string& path, std::string_view bytes) {
  const std::string target = Native(path);
  bool exists = false;
  const mode_t mode = ReplacementMode(target, exists);
  const std::string folder = ParentOf(target);
  TTempFile temp(folder, target, mode);
  if (!temp.Valid()) return false;
  // A mode given to open() is reduced by the umask; an existing file's is not.
  if (exists && ::fchmod(temp.Fd(), mode) != 0) return false;
  if (!WriteAll(temp.Fd(), bytes) || !temp.Commit(true)) return false;
  const std::string name = NameOf(target);
  RemoveTemporaries(folder, &name);
  return true;
}

class TReplaceBatch::TPending {
 public:
  TPending(const std::u16string& workFolder, const std::u16string& path)
      : Path(path), Temp(Native(workFolder), Native(path), 0600) {}

  const std::u16string Path;
  TTempFile Temp;
};

TReplaceBatch::TReplaceBatch(std::u16string workFolder) : FWorkFolder(std::move(workFolder)) {}

TReplaceBatch::~TReplaceBatch() = default;

bool TReplaceBatch::Add(const std::u16string& path, std::string_view bytes) {
  Discard(path);
  auto pending = std::make_unique<TPending>(FWorkFolder, path);
  // Closed unflushed: Commit flushes all files at once, and a batch of
  // thousands must not hold a descriptor each.
  if (!pending->Temp.Valid() || !WriteAll(pending->Temp.Fd(), bytes) || !pending->Temp.Finish(false)) return false;
  FPlaces[path] = FPending.size();
  FPending.push_back(std::move(pending));
  return true;
}

void TReplaceBatch::Discard(const std::u16string& path) {
  const auto place = FPlaces.find(path);
  if (place == FPlaces.end()) return;
  FPending[place->second].reset();
  FPlaces.erase(place);
}

bool TReplaceBatch::Commit() {
  std::vector<std::unique_ptr<TPending>> pending = std::move(FPending);
  FPending.clear();
  FPlaces.clear();
  std::erase(pending, nullptr);
  if (pending.empty()) return true;
  // One flush of the whole file system costs one journal commit, where a
  // flush per file costs one each.
  TUniqueFd folder(::open(Native(FWorkFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid() || ::syncfs(folder.Get()) != 0) {
    FFailedPath = FWorkFolder;
    return false;
  }
  for (const auto& file : pending) {
    if (!file->Temp.Rename(true)) {
      FFailedPath = file->Path;
      return false;
    }
  }
  return true;
}

void RemoveDeadTemporaries(const std::u16string& folder) { RemoveTemporaries(Native(folder), nullptr); }

bool CopyFile(const std::u16string& source, const std::u16string& destination, bool overwrite) {
  TUniqueFd in(::open(Native(source).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!in.Valid() || ::fstat(in.Get(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  const std::string target = Native(destination);
  if (!overwrite && ::access(target.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  const std::string folder = ParentOf(target);
  TTempFile temp(folder, target, info.st_mode & 07777);
  if (!temp.Valid() || ::fchmod(temp.Fd(), info.st_mode & 07777) != 0) return false;
  auto buffer = std::make_unique_for_overwrite<char[]>(128 * 1024);
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer.get(), 128 * 1024);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    if (!WriteAll(temp.Fd(), std::string_view(buffer.get(), static_cast<size_t>(got)))) return false;
  }
  if (!temp.Commit(overwrite)) return false;
  const std::string name = NameOf(target);
  RemoveTemporaries(folder, &name);
  return true;
}

bool AppendLocked(const std::u16string& path, std::string_view header, std::string_view bytes) {
  TUniqueFd fd(::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (!fd.Valid()) return false;
  // flock belongs to the open file description, so the kernel drops it when
  // the descriptor closes or the process dies.
  while (::flock(fd.Get(), LOCK_EX) != 0)
    if (errno != EINTR) return false;
  struct stat info;
  bool ok = ::fstat(fd.Get(), &info) == 0;
  if (ok && info.st_size == 0) ok = WriteAll(fd.Get(), header);
  ok = ok && WriteAll(fd.Get(), bytes);
  ::flock(fd.Get(), LOCK_UN);
  return fd.Close() && ok;
}

TPathKind PathKind(const std::u16string& path) {
  const std::string native = Native(path);
  struct stat info;
  if (::stat(native.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? TPathKind::pkDirectory : TPathKind::pkFile;
  if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EINVAL) return TPathKind::pkMissing;
  const std::string name = NameOf(native);
  TDirPtr dir(::opendir(ParentOf(native).c_str()), ::closedir);
  if (!dir || name.empty()) return TPathKind::pkMissing;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (name == entry->d_name) return entry->d_type == DT_DIR ? TPathKind::pkDirectory : TPathKind::pkFile;
  }
  return TPathKind::pkMissing;
}

bool RemoveFile(const std::u16string& path) { return ::unlink(Native(path).c_str()) == 0; }

bool MakeDirectory(const std::u16string& path) {
  const std::string native = Native(path);
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  struct stat info;
  return errno == EEXIST && ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// Removes what other users put into a folder of the user's own while it was
// open to them; their folders stay, and are refused where they are used.
void RemoveForeignEntries(int folder) {
  TDirPtr dir(::fdopendir(::dup(folder)), ::closedir);
  while (dir) {
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    struct stat info;
    if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid != ::geteuid() &&
        !S_ISDIR(info.st_mode))
      ::unlinkat(folder, entry->d_name, 0);
  }
}

}  // namespace

TPrivateFolder MakePrivateFolder(const std::u16string& path) {
  std::string native = Native(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) return TPrivateFolder::pfFailed;
  struct stat entry;
  if (::lstat(native.c_str(), &entry) != 0) return TPrivateFolder::pfFailed;
  if (entry.st_uid != ::geteuid()) return TPrivateFolder::pfForeign;
  if (!S_ISDIR(entry.st_mode)) return TPrivateFolder::pfNotAFolder;
  // Checked again on the open folder, which nobody can swap any more.
  TUniqueFd folder(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0) return TPrivateFolder::pfFailed;
  if (info.st_dev != entry.st_dev || info.st_ino != entry.st_ino || info.st_uid != ::geteuid())
    return TPrivateFolder::pfNotAFolder;
  if ((info.st_mode & 07777) != 0700) {
    if (::fchmod(folder.Get(), 0700) != 0) return TPrivateFolder::pfFailed;
    if (info.st_mode & (S_IWGRP | S_IWOTH)) RemoveForeignEntries(folder.Get());
  }
  return TPrivateFolder::pfReady;
}

std::vector<std::u16string> FindFiles(const std::u16string& folder, std::u16string_view extension) {
  std::vector<std::u16string> names;
  TDirPtr dir(::opendir(Native(folder).c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::u16string name = NativeToWide(entry->d_name);
    if (name == u"." || name == u"..") continue;
    const std::u16string_view view(name);
    if (view.size() >= extension.size() && SameText(view.substr(view.size() - extension.size()), extension))
      names.push_back(std::move(name));
  }
  return names;
}

std::optional<TFileTime> LastWriteTime(const std::u16string& path) {
  struct stat info;
  if (::stat(Native(path).c_str(), &info) != 0) return std::nullopt;
  return TFileTime{info.st_mtim.tv_sec, static_cast<int32_t>(info.st_mtim.tv_nsec)};
}

std::u16string LastErrorText() {
  char buffer[256];
  return NativeToWide(::strerror_r(errno, buffer, sizeof buffer));
}

}  // namespace corvela::platform

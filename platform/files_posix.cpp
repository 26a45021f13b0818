// POSIX file-system primitives.
//
//   TTempFile          temporary sibling file that is renamed into place
//   Read / replace / copy / append
//   Queries and folders
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/unique_fd_posix.h"
#include "util/unicode.h"

namespace corvela::platform {
namespace {

std::string Native(const std::u16string& path) { return WideToNative(path); }

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// A new file beside `target` that becomes `target` on Commit and is removed
// when it goes out of scope uncommitted.
class TTempFile {
 public:
  TTempFile(std::string target, mode_t mode) : FTarget(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && !FFd.Valid(); ++attempt) {
      FPath = FTarget + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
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

  bool Commit(bool overwrite) {
    if (!FFd.Valid()) return false;
    if (::fsync(FFd.Get()) != 0 || !FFd.Close()) return false;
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

}  // namespace

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
  TUniqueFd fd(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  bytes.clear();
  // The size is a hint only: the file may change while it is read.
  bytes.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + 64 * 1024);
    const ssize_t got = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return true;
}

bool ReplaceFile(const std::u16string& path, std::string_view bytes) {
  const std::string target = Native(path);
  bool exists = false;
  const mode_t mode = ReplacementMode(target, exists);
  TTempFile temp(target, mode);
  if (!temp.Valid()) return false;
  // A mode given to open() is reduced by the umask; an existing file's is not.
  if (exists && ::fchmod(temp.Fd(), mode) != 0) return false;
  return WriteAll(temp.Fd(), bytes) && temp.Commit(true);
}

bool CopyFile(const std::u16string& source, const std::u16string& destination, bool overwrite) {
  TUniqueFd in(::open(Native(source).c_str(), O_RDONLY | O_CLOEXEC));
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
  TTempFile temp(target, info.st_mode & 07777);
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
  return temp.Commit(overwrite);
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
  const size_t slash = native.find_last_of('/');
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(ParentOf(native).c_str()), ::closedir);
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

// Module announcements on POSIX: one file per name in a folder private to
// the user, held under a shared flock by every process that announces the
// name. The kernel drops the lock when the process ends, so an entry is
// announced exactly while some live process holds its lock; a query tries an
// exclusive lock without waiting and lets it go at once.
//
// The folder is $XDG_RUNTIME_DIR/corvela-modules, else the same below the
// user data folder. What stands there is trusted only as the user's own:
// links are not followed, and an entry that is not a regular file of the
// user's own counts as no announcement and is replaced by the next one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/module_registry.h"
#include "platform/unique_fd_posix.h"
#include "util/unicode.h"

namespace corvela::platform {
namespace {

constexpr char kFolderName[] = "corvela-modules";

// A query holds its exclusive lock only for a moment; an announcer that meets
// one tries again, giving up after about a tenth of a second (the lock is
// then held by a process of the user that does not let go).
constexpr int kLockTries = 100;
constexpr auto kLockPause = std::chrono::milliseconds(1);

// The name as a file name: ASCII letters lower-cased, digits, "_" and "-"
// kept, every other byte of its stored form (one sequence per UTF-16 unit,
// so that distinct names stay apart) as "%XX". No name thus becomes a
// separator, "." or "..". Empty when the name is empty or its form too long.
std::string EntryName(std::u16string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string entry;
  for (const unsigned char c : WideToUtf8(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      entry += static_cast<char>(c);
    else if (c >= 'A' && c <= 'Z')
      entry += static_cast<char>(c - 'A' + 'a');
    else
      entry += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return entry.size() > NAME_MAX ? "" : entry;
}

// The folder that holds the registry's folder.
std::string BasePath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && runtime[0] == '/' ? runtime : WideToNative(SpecialFolderPath(TSpecialFolder::sfAppData));
}

// The folder when it is the user's own and closed to others' writes.
TUniqueFd OpenFolder(const std::string& path) {
  TUniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0 || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)))
    return TUniqueFd();
  return folder;
}

bool IsOwnFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); }

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The entry when it is a regular file of the user's own, opened without
// following a link or waiting on a FIFO; `info` describes it.
TUniqueFd OpenEntry(int folder, const std::string& entry, int flags, struct stat& info) {
  TUniqueFd file(::openat(folder, entry.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !IsOwnFile(info)) return TUniqueFd();
  return file;
}

// Whether the file described by `opened` still stands under its name: a
// withdrawing process may have removed it since it was opened.
bool StillEntered(int folder, const std::string& entry, const struct stat& opened) {
  struct stat now;
  return ::fstatat(folder, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(now, opened);
}

// Opens the entry under a shared lock, replacing what is not a regular file
// of the user's own.
TUniqueFd HoldEntry(int folder, const std::string& entry) {
  for (int i = 0; i < kLockTries; ++i) {
    struct stat info;
    if (::fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !IsOwnFile(info) &&
        ::unlinkat(folder, entry.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0)
      return TUniqueFd();
    TUniqueFd file = OpenEntry(folder, entry, O_RDWR | O_CREAT, info);
    if (!file.Valid()) continue;
    if (::flock(file.Get(), LOCK_SH | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return TUniqueFd();
      std::this_thread::sleep_for(kLockPause);
      continue;
    }
    if (StillEntered(folder, entry, info)) return file;
  }
  return TUniqueFd();
}

}  // namespace

struct TModuleAnnouncement::THeld {
  TUniqueFd Folder;
  std::string Entry;
  TUniqueFd File;
};

TModuleAnnouncement::TModuleAnnouncement(std::u16string_view name) {
  std::string entry = EntryName(name);
  const std::string base = BasePath();
  if (entry.empty() || base.empty()) return;
  // The data folder may not exist yet; the runtime folder always does.
  MakeDirectory(NativeToWide(base));
  const std::string folderPath = base + "/" + kFolderName;
  if (MakePrivateFolder(NativeToWide(folderPath)) != TPrivateFolder::pfReady) return;
  TUniqueFd folder = OpenFolder(folderPath);
  if (!folder.Valid()) return;
  TUniqueFd file = HoldEntry(folder.Get(), entry);
  if (file.Valid()) FHeld = std::make_unique<THeld>(THeld{std::move(folder), std::move(entry), std::move(file)});
}

TModuleAnnouncement::~TModuleAnnouncement() {
  if (!FHeld) return;
  // The last announcer removes the entry. One that opened it meanwhile finds
  // it gone once it has its lock, and enters the name anew.
  struct stat info;
  if (::flock(FHeld->File.Get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(FHeld->File.Get(), &info) == 0 &&
      StillEntered(FHeld->Folder.Get(), FHeld->Entry, info))
    ::unlinkat(FHeld->Folder.Get(), FHeld->Entry.c_str(), 0);
}

bool IsModuleAnnounced(std::u16string_view name) {
  const std::string entry = EntryName(name);
  const std::string base = BasePath();
  if (entry.empty() || base.empty()) return false;
  const TUniqueFd folder = OpenFolder(base + "/" + kFolderName);
  if (!folder.Valid()) return false;
  struct stat info;
  if (::fstatat(folder.Get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnFile(info)) return false;
  const TUniqueFd file = OpenEntry(folder.Get(), entry, O_RDONLY, info);
  if (!file.Valid()) return false;
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK;
}

}  // namespace corvela::platform

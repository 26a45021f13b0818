#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "upgrader/file_system.h"
#include "upgrader/posix_handles.h"
#include "upgrader/wide_text.h"

namespace corvela::upgrader {

namespace {

constexpr char16_t kPathDelimiter = u'/';

constexpr mode_t kReadBits = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t kExecuteBits = S_IXUSR | S_IXGRP | S_IXOTH;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Adds the permission bits that `added` gives for the current ones to the
// regular file at `path`. The file is opened without following a link or
// waiting on a FIFO, so only that file can be changed.
template <typename TAdded>
bool AddPermissions(const std::string& path, TAdded added) {
  const TUniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const mode_t mode = status.st_mode & 07777;
  const mode_t wanted = mode | added(mode);
  return wanted == mode || ::fchmod(file.Get(), wanted) == 0;
}

// Removes a half-written file unless it was put in place.
class TPendingFile {
 public:
  explicit TPendingFile(std::string path) : FPath(std::move(path)) {}
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;
  ~TPendingFile() {
    if (!FPlaced) ::unlink(FPath.c_str());
  }

  const std::string& Path() const { return FPath; }
  void Placed() { FPlaced = true; }

 private:
  std::string FPath;
  bool FPlaced = false;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CopyContent(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

// The move across file systems: the copy is completed beside the destination
// and then renamed over it, so a failure leaves the old file in place.
bool CopyReplacing(const std::string& source, const std::string& destination) {
  const TUniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!in.Valid() || ::fstat(in.Get(), &status) != 0) return false;
  std::string pattern = destination + ".XXXXXX";
  TUniqueFd out(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!out.Valid()) return false;
  TPendingFile copy(std::move(pattern));
  const bool written = CopyContent(in.Get(), out.Get()) && ::fchmod(out.Get(), status.st_mode & 07777) == 0 &&
                       ::fsync(out.Get()) == 0;
  if (!out.Close() || !written || ::rename(copy.Path().c_str(), destination.c_str()) != 0) return false;
  copy.Placed();
  return ::unlink(source.c_str()) == 0;
}

}  // namespace

std::u16string TempFolder() {
  const char* fromEnvironment = std::getenv("TMPDIR");
  std::u16string folder = fromEnvironment != nullptr && *fromEnvironment != '\0' ? ToWide(fromEnvironment) : u"/tmp";
  if (folder.back() != kPathDelimiter) folder += kPathDelimiter;
  return folder;
}

std::u16string ExtractFileName(const std::u16string& path) {
  return path.substr(path.find_last_of(kPathDelimiter) + 1);
}

std::u16string ExtractFileDir(const std::u16string& path) {
  const std::size_t delimiter = path.find_last_of(kPathDelimiter);
  return delimiter == std::u16string::npos ? std::u16string() : path.substr(0, delimiter + 1);
}

std::optional<std::u16string> StoredFileName(const std::u16string& path) {
  struct stat wanted {};
  if (::lstat(ToBytes(path).c_str(), &wanted) != 0) return std::nullopt;
  const std::u16string folderPath = ExtractFileDir(path);
  const std::u16string name = ExtractFileName(path);
  const TFolderStream folder(::opendir(folderPath.empty() ? "." : ToBytes(folderPath).c_str()));
  if (!folder) return std::nullopt;
  // The exact name wins; otherwise, on a file system that ignores case, the
  // entry that is the same file tells how the name is stored.
  std::optional<std::u16string> sameFile;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    std::u16string stored = ToWide(entryName);
    if (stored == name) return stored;
    struct stat status {};
    if (!sameFile && ::fstatat(::dirfd(folder.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(status, wanted)) {
      sameFile = std::move(stored);
    }
  }
  return sameFile;
}

std::vector<std::u16string> ListFolder(const std::u16string& folder) {
  std::vector<std::u16string> names;
  const TFolderStream stream(::opendir(ToBytes(folder).c_str()));
  if (!stream) return names;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.push_back(ToWide(name));
  }
  return names;
}

std::optional<std::string> ReplacementRefusal(const std::u16string& path) {
  // The temporary folder may be shared by all users, so anyone could have
  // put a file there under the name the application uses.
  struct stat status {};
  if (::lstat(ToBytes(path).c_str(), &status) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (S_ISLNK(status.st_mode)) return "is a symbolic link";
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  if (status.st_uid != ::geteuid() && status.st_uid != 0) return "belongs to another user";
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be changed by other users";
  // A second name could be a link to a file someone else chose.
  if (status.st_nlink != 1) return "has more than one name";
  return std::nullopt;
}

bool MakeWritable(const std::u16string& path) {
  return AddPermissions(ToBytes(path), [](mode_t) -> mode_t { return S_IWUSR; });
}

bool MakeExecutable(const std::u16string& path) {
  return AddPermissions(ToBytes(path), [](mode_t mode) -> mode_t { return (mode & kReadBits) >> 2; });
}

bool MoveFileReplacing(const std::u16string& source, const std::u16string& destination) {
  const std::string from = ToBytes(source);
  const std::string to = ToBytes(destination);
  // Set on the source, so that the destination is never a program that
  // cannot be run.
  struct stat replaced {};
  if (::lstat(to.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    AddPermissions(from, [&replaced](mode_t) { return replaced.st_mode & kExecuteBits; });
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  return errno == EXDEV && CopyReplacing(from, to);
}

bool DeleteFile(const std::u16string& path) { return ::unlink(ToBytes(path).c_str()) == 0; }

}  // namespace corvela::upgrader

// flock() belongs to the open file description: the kernel drops it when
// the descriptor closes or the process dies, so a killed holder never
// leaves the lock taken.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/process_lock.h"
#include "platform/unique_fd_posix.h"
#include "util/unicode.h"

namespace corvela::platform {
namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(50);
}  // namespace

std::unique_ptr<TProcessLock> TProcessLock::Acquire(const std::u16string& path, std::chrono::milliseconds wait,
                                                    TResult& result) {
  result = TResult::lrFailed;
  TUniqueFd fd(::open(WideToNative(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat info;
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return nullptr;
    if (std::chrono::steady_clock::now() >= deadline) {
      result = TResult::lrBusy;
      return nullptr;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  result = TResult::lrTaken;
  return std::make_unique<TProcessLock>(TKey(), fd.Release());
}

TProcessLock::~TProcessLock() { ::close(static_cast<int>(FHandle)); }

}  // namespace corvela::platform

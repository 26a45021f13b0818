// An exclusive lock between processes on one file, which the operating
// system drops when the holder ends, however it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace corvela::platform {

class TProcessLock {
  struct TKey {
    explicit TKey() = default;
  };

 public:
  enum class TResult { lrTaken, lrBusy, lrFailed };

  // Takes the lock on `path`, a regular file private to the user that is
  // created when missing (a link is not followed, a FIFO never blocks),
  // waiting at most `wait` while another process holds it. Nothing unless
  // `result` is lrTaken; lrFailed when the file cannot be opened or locked.
  static std::unique_ptr<TProcessLock> Acquire(const std::u16string& path, std::chrono::milliseconds wait,
                                               TResult& result);
  TProcessLock(TKey, intptr_t handle) : FHandle(handle) {}
  ~TProcessLock();
  TProcessLock(const TProcessLock&) = delete;
  TProcessLock& operator=(const TProcessLock&) = delete;

 private:
  intptr_t FHandle;
};

}  // namespace corvela::platform

// Owner of a POSIX file descriptor.
#pragma once

#include <unistd.h>

#include <utility>

namespace corvela::platform {

class TUniqueFd {
 public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : FFd(fd) {}
  TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.FFd, -1));
    return *this;
  }
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;
  ~TUniqueFd() { Reset(); }

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }

  // Closes now and tells whether the close succeeded (it may report a
  // deferred write error).
  bool Close() { return ::close(std::exchange(FFd, -1)) == 0; }

  // Hands the descriptor over to the caller, who closes it.
  int Release() { return std::exchange(FFd, -1); }

  void Reset(int fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }

 private:
  int FFd = -1;
};

}  // namespace corvela::platform

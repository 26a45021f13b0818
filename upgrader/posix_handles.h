// Owners of POSIX file descriptors and folder streams.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace corvela::upgrader {

class TUniqueFd {
 public:
  explicit TUniqueFd(int fd) : FFd(fd) {}
  TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;
  TUniqueFd& operator=(TUniqueFd&&) = delete;
  ~TUniqueFd() {
    if (FFd >= 0) ::close(FFd);
  }

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }

  // Closes now and tells whether the close succeeded; it may report a
  // deferred write error.
  bool Close() { return ::close(std::exchange(FFd, -1)) == 0; }

 private:
  int FFd;
};

struct TFolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using TFolderStream = std::unique_ptr<DIR, TFolderCloser>;

}  // namespace corvela::upgrader

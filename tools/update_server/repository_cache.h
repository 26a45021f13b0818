// The repository as the running server sees it: read again whenever a
// publish has replaced its journal, so a server need not be restarted.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

#include "tools/update_server/repository.h"

namespace corvela::update_server {

class TRepositoryCache {
 public:
  // Reads the repository once; raises EUpdateServer when it is bad.
  explicit TRepositoryCache(std::filesystem::path folder);

  // The newest readable state. A journal that cannot be read any more
  // leaves the former state in use, with a warning on standard error.
  std::shared_ptr<const TRepository> Current();

 private:
  struct TIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
    off_t Size = 0;
    bool operator==(const TIdentity& other) const;
  };
  TIdentity JournalIdentity() const;

  std::filesystem::path FFolder;
  std::mutex FLock;
  std::shared_ptr<const TRepository> FRepository;
  TIdentity FIdentity;
};

}  // namespace corvela::update_server

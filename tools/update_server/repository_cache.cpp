/*
 * Keeps one shared, read-only repository state and builds it again only when the journal file's
 * stat identity changes. Current compares the journal's device, inode, modification time and size
 * with those stored at the last read, under a mutex, so concurrent callers trigger at most one
 * rebuild. A caller keeps the shared pointer it got even after a later reload replaces it.
 */
#include "tools/update_server/repository_cache.h"

#include <sys/stat.h>

#include <iostream>

namespace corvela::update_server {

bool TRepositoryCache::TIdentity::operator==(const TIdentity& other) const {
  return Device == other.Device && Inode == other.Inode && Modified.tv_sec == other.Modified.tv_sec &&
         Modified.tv_nsec == other.Modified.tv_nsec && Size == other.Size;
}

TRepositoryCache::TIdentity TRepositoryCache::JournalIdentity() const {
  struct stat info {};
  // A failed stat yields a default identity rather than an error.
  if (::stat(JournalPath(FFolder).c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_size};
}

TRepositoryCache::TRepositoryCache(std::filesystem::path folder)
    : FFolder(std::move(folder)), FIdentity(JournalIdentity()) {
  FRepository = std::make_shared<const TRepository>(FFolder);
}

std::shared_ptr<const TRepository> TRepositoryCache::Current() {
  const std::lock_guard guard(FLock);
  // A publish renames a new journal into place: a new inode.
  const TIdentity identity = JournalIdentity();
  if (identity == FIdentity) return FRepository;
  // The identity is stored before the rebuild, so a journal that fails to read is not tried again
  // until it changes once more.
  FIdentity = identity;
  try {
    FRepository = std::make_shared<const TRepository>(FFolder);
  } catch (const std::exception& error) {
    std::cerr << "CfgUpdateServer: keeping revision " << FRepository->NewestRevision() << ": " << error.what()
              << std::endl;
  }
  return FRepository;
}

}  // namespace corvela::update_server

// One update of an installation at a time. A run of CfgUpdater (and every
// other program that changes the update state or the staging area) holds
// this lock on "CfgUpdate.lock" in the configuration folder for its whole
// length; the operating system drops it when the holder ends, however it
// ends.
#pragma once

#include <memory>

#include "platform/process_lock.h"

namespace corvela {

class TUpdateLock {
 public:
  // Waits a few seconds for another holder; raises when the lock stays
  // taken or its file cannot be made.
  TUpdateLock();
  ~TUpdateLock();
  TUpdateLock(const TUpdateLock&) = delete;
  TUpdateLock& operator=(const TUpdateLock&) = delete;

 private:
  std::unique_ptr<platform::TProcessLock> FLock;
};

}  // namespace corvela

#include "util/reader_writer_lock.h"

#include "util/exception.h"
#include "util/translate.h"

namespace corvela {

// Waiting for the writer side while holding it would never end.
void TReaderWriterLock::RefuseReentry() const {
  if (FWriter == std::this_thread::get_id())
    throw Exception(Translate(u"The reader-writer lock is already held for writing by this thread"));
}

void TReaderWriterLock::ReaderLock() {
  std::unique_lock lock(FState);
  RefuseReentry();
  FChanged.wait(lock, [this] { return FWriter == std::thread::id(); });
  ++FReaders;
}

void TReaderWriterLock::WriterLock() {
  std::unique_lock lock(FState);
  RefuseReentry();
  FChanged.wait(lock, [this] { return FWriter == std::thread::id(); });
  // Claimed before the readers have left, so that new readers wait.
  FWriter = std::this_thread::get_id();
  FChanged.wait(lock, [this] { return FReaders == 0; });
}

bool TReaderWriterLock::TryReaderLock() {
  std::lock_guard lock(FState);
  if (FWriter != std::thread::id()) return false;
  ++FReaders;
  return true;
}

bool TReaderWriterLock::TryWriterLock() {
  std::lock_guard lock(FState);
  if (FWriter != std::thread::id() || FReaders > 0) return false;
  FWriter = std::this_thread::get_id();
  return true;
}

void TReaderWriterLock::Unlock() {
  // Notified under the lock: a woken thread may otherwise end the lock's
  // life before the notification is done.
  std::lock_guard lock(FState);
  if (FWriter == std::this_thread::get_id()) {
    FWriter = std::thread::id();
    FChanged.notify_all();
  } else if (FReaders > 0 && --FReaders == 0) {
    FChanged.notify_all();
  }
}

}  // namespace corvela

// Many readers or one writer. A writer that waits for the readers inside
// keeps new readers out, so a stream of readers cannot starve it.
//
// A thread calls Unlock once for each successful entry. The lock is not
// re-entrant: the writer asking again for either side is refused (Try*) or
// raises Exception, and a reader asking for the writer side waits for ever.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace corvela {

class TReaderWriterLock {
 public:
  TReaderWriterLock() = default;
  TReaderWriterLock(const TReaderWriterLock&) = delete;
  TReaderWriterLock& operator=(const TReaderWriterLock&) = delete;

  void ReaderLock();
  void WriterLock();
  // Enter only when no writer is inside or waiting; true when entered.
  bool TryReaderLock();
  // Enter only when nobody is inside or waiting; true when entered.
  bool TryWriterLock();
  // Leaves as the writer when the calling thread is the writer, else as a
  // reader; a reader's Unlock with no reader inside does nothing.
  void Unlock();

 private:
  void RefuseReentry() const;

  std::mutex FState;
  std::condition_variable FChanged;
  int32_t FReaders = 0;
  // The thread that holds the writer side, waiting for readers or inside;
  // no thread when the writer side is free.
  std::thread::id FWriter;
};

}  // namespace corvela

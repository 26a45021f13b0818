/*
 * Tests TReaderWriterLock by running each reader or writer on its own THolder thread. That thread
 * enters by a chosen member, logs "in", waits for Finish, logs "out" and unlocks, while the test
 * thread watches with Eventually and StaysOut and probes with try-locks. The shared log, guarded
 * by its own mutex, records the order in which holders came and went. The tests expect a waiting
 * writer to bar new readers, writers to enter alone, try-locks to refuse whenever they would have
 * to wait, and no reader ever to meet a writer under load.
 */
#include "util/reader_writer_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/exception.h"

namespace corvela {
namespace {

using namespace std::chrono_literals;

// Upper bound for Eventually and JoinInTime. A passing check returns as soon as its condition
// holds, so only a failing one waits the whole 5 s.
constexpr auto kDeadline = 5s;
// Long enough for a wrongly admitted thread to show itself; a correct lock
// never fails a check of this length, however slow the machine.
constexpr auto kPause = 50ms;

// Polls every millisecond and returns false only once the deadline has passed, so the condition is
// checked at least once.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A thread that never ends would hang the test program; end it instead.
void JoinInTime(std::thread& thread, std::future<void>& ended) {
  // The future is set as the thread's last step, so once it is ready the join cannot block.
  if (ended.wait_for(kDeadline) != std::future_status::ready) {
    std::fputs("a test thread did not end in time\n", stderr);
    std::abort();
  }
  thread.join();
}

class TEventLog {
 public:
  void Note(std::string event) {
    std::lock_guard lock(FLock);
    FEvents.push_back(std::move(event));
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(FLock);
    // Returns a copy taken under the lock, since holder threads may still be adding notes.
    return FEvents;
  }

 private:
  std::mutex FLock;
  std::vector<std::string> FEvents;
};

// A thread that enters the lock, notes "<name> in", holds the lock until
// Finish, notes "<name> out" and leaves.
class THolder {
 public:
  using TEnter = void (TReaderWriterLock::*)();

  // FThread is the last member, so the flags, promises and futures the thread uses are all built
  // before it starts.
  THolder(TReaderWriterLock& lock, TEnter enter, std::string name, TEventLog& log)
      : FThread([this, &lock, enter, name = std::move(name), &log] {
          (lock.*enter)();
          log.Note(name + " in");
          // Set only after the note, so once EntersSoon sees it the "in" line is already in the
          // log.
          FEntered = true;
          FReleased.wait();
          log.Note(name + " out");
          // Unlock comes before FLeave is set, so when Finish returns the lock has been left and
          // the next check sees that.
          lock.Unlock();
          FLeave.set_value();
        }) {}
  // Releases and joins the thread even when an ASSERT ended the test early.
  ~THolder() { Finish(); }

  bool EntersSoon() const {
    return Eventually([this] { return FEntered.load(); });
  }
  bool StaysOut() const {
    // Can show only that the thread did not enter within kPause; an entry after that goes unseen.
    std::this_thread::sleep_for(kPause);
    return !FEntered;
  }
  // Lets the thread leave the lock and waits until it has.
  void Finish() {
    // After the join the thread is no longer joinable, so the destructor's second Finish returns
    // here instead of setting FRelease twice.
    if (!FThread.joinable()) return;
    FRelease.set_value();
    JoinInTime(FThread, FLeft);
  }

 private:
  // Atomic because the holder thread writes it and the test thread reads it.
  std::atomic<bool> FEntered{false};
  std::promise<void> FRelease;
  // Built from FRelease, which is declared above it and so already exists.
  std::shared_future<void> FReleased = FRelease.get_future().share();
  std::promise<void> FLeave;
  std::future<void> FLeft = FLeave.get_future();
  std::thread FThread;
};

std::unique_ptr<THolder> Reader(TReaderWriterLock& lock, std::string name, TEventLog& log) {
  return std::make_unique<THolder>(lock, &TReaderWriterLock::ReaderLock, std::move(name), log);
}

std::unique_ptr<THolder> Writer(TReaderWriterLock& lock, std::string name, TEventLog& log) {
  return std::make_unique<THolder>(lock, &TReaderWriterLock::WriterLock, std::move(name), log);
}

// A try-lock from this thread, left again at once when it succeeded.
bool TryAndLeave(TReaderWriterLock& lock, bool (TReaderWriterLock::*tryEnter)()) {
  if (!(lock.*tryEnter)()) return false;
  lock.Unlock();
  return true;
}

TEST(ReaderWriterLock, WaitingWriterEntersAfterTheLastReaderAndKeepsNewReadersOut) {
  TReaderWriterLock lock;
  TEventLog log;
  auto first = Reader(lock, "first reader", log);
  ASSERT_TRUE(first->EntersSoon());
  auto second = Reader(lock, "second reader", log);
  ASSERT_TRUE(second->EntersSoon());

  auto writer = Writer(lock, "writer", log);
  // Once the writer waits, no reader gets in, not even by trying.
  EXPECT_TRUE(Eventually([&] { return !TryAndLeave(lock, &TReaderWriterLock::TryReaderLock); }));
  // The third reader's blocking entry must wait as well, queued behind the waiting writer.
  auto third = Reader(lock, "third reader", log);
  EXPECT_TRUE(third->StaysOut());

  first->Finish();
  // One reader still inside keeps the writer out.
  EXPECT_TRUE(writer->StaysOut());
  second->Finish();
  EXPECT_TRUE(writer->EntersSoon());
  // With the writer inside, the third reader still waits; it enters only once the writer leaves.
  EXPECT_TRUE(third->StaysOut());
  writer->Finish();
  EXPECT_TRUE(third->EntersSoon());
  third->Finish();

  // Both readers go in and out, then the writer, then the third reader.
  EXPECT_EQ(log.Events(),
            (std::vector<std::string>{"first reader in", "second reader in", "first reader out", "second reader out",
                                      "writer in", "writer out", "third reader in", "third reader out"}));
}

TEST(ReaderWriterLock, WritersEnterOneAtATime) {
  TReaderWriterLock lock;
  TEventLog log;
  auto first = Writer(lock, "first writer", log);
  ASSERT_TRUE(first->EntersSoon());
  auto second = Writer(lock, "second writer", log);
  EXPECT_TRUE(second->StaysOut());
  first->Finish();
  EXPECT_TRUE(second->EntersSoon());
  second->Finish();
  EXPECT_EQ(log.Events(),
            (std::vector<std::string>{"first writer in", "first writer out", "second writer in", "second writer out"}));
}

TEST(ReaderWriterLock, TryLocksEnterOnlyWhenNoWaitIsNeeded) {
  struct TState {
    const char* Name;
    bool ReaderInside;
    bool WriterComes;  // enters, or waits for the reader inside
    bool TryReaderEnters;
    bool TryWriterEnters;
  };
  // Each row gives whether a reader holds the lock, whether a writer was started, and which
  // try-locks must succeed. A writer with no reader inside enters; a writer behind a reader waits.
  const TState states[] = {
      {"free", false, false, true, true},
      {"reader inside", true, false, true, false},
      {"writer inside", false, true, false, false},
      {"writer waiting for a reader", true, true, false, false},
  };
  for (const TState& state : states) {
    SCOPED_TRACE(state.Name);
    TReaderWriterLock lock;
    TEventLog log;
    std::unique_ptr<THolder> reader, writer;
    if (state.ReaderInside) {
      reader = Reader(lock, "reader", log);
      EXPECT_TRUE(reader->EntersSoon());
    }
    if (state.WriterComes) {
      writer = Writer(lock, "writer", log);
      // A failing TryReaderLock shows the writer is inside or waiting, and only then do the probes
      // run.
      EXPECT_TRUE(Eventually([&] { return !TryAndLeave(lock, &TReaderWriterLock::TryReaderLock); }));
    }
    EXPECT_EQ(TryAndLeave(lock, &TReaderWriterLock::TryReaderLock), state.TryReaderEnters);
    EXPECT_EQ(TryAndLeave(lock, &TReaderWriterLock::TryWriterLock), state.TryWriterEnters);
    if (reader) reader->Finish();
    if (writer) writer->Finish();
    // After all holders have finished, a try for the write lock must succeed in every row.
    EXPECT_TRUE(TryAndLeave(lock, &TReaderWriterLock::TryWriterLock)) << "the lock is free again";
  }
}

TEST(ReaderWriterLock, UnlockOfAThreadHoldingNothingLeavesTheWriterInside) {
  TReaderWriterLock lock;
  TEventLog log;
  auto writer = Writer(lock, "writer", log);
  ASSERT_TRUE(writer->EntersSoon());
  // The test thread holds nothing yet calls Unlock, and TryReaderLock still failing shows the
  // writer kept the lock.
  lock.Unlock();
  EXPECT_FALSE(TryAndLeave(lock, &TReaderWriterLock::TryReaderLock));
  writer->Finish();
  EXPECT_TRUE(TryAndLeave(lock, &TReaderWriterLock::TryReaderLock));
}

TEST(ReaderWriterLock, StrayUnlockDoesNotCountAReaderBelowZero) {
  TReaderWriterLock lock;
  // Unlock on a free lock. The reader count stays at zero, so the single ReaderLock below keeps
  // TryWriterLock out, and one Unlock frees the lock.
  lock.Unlock();
  lock.ReaderLock();
  EXPECT_FALSE(TryAndLeave(lock, &TReaderWriterLock::TryWriterLock)) << "the reader is inside";
  lock.Unlock();
  EXPECT_TRUE(TryAndLeave(lock, &TReaderWriterLock::TryWriterLock));
}

TEST(ReaderWriterLock, WriterAskingAgainIsRefusedInsteadOfWaitingForItself) {
  TReaderWriterLock lock;
  lock.WriterLock();
  // The thread holding the write lock is refused by both try-locks and gets Exception from both
  // blocking calls instead of waiting on itself. One Unlock then frees the lock.
  EXPECT_FALSE(lock.TryReaderLock());
  EXPECT_FALSE(lock.TryWriterLock());
  EXPECT_THROW(lock.ReaderLock(), Exception);
  EXPECT_THROW(lock.WriterLock(), Exception);
  lock.Unlock();
  EXPECT_TRUE(TryAndLeave(lock, &TReaderWriterLock::TryReaderLock));
  EXPECT_TRUE(TryAndLeave(lock, &TReaderWriterLock::TryWriterLock));
}

TEST(ReaderWriterLock, ManyThreadsNeverMeetAWriterInside) {
  TReaderWriterLock lock;
  std::atomic<int> readersInside{0}, writersInside{0}, violations{0}, writes{0};
  constexpr int kThreads = 4, kRounds = 300;
  auto enter = [&lock](bool asWriter, bool tryOnly) {
    if (tryOnly) return asWriter ? lock.TryWriterLock() : lock.TryReaderLock();
    if (asWriter)
      lock.WriterLock();
    else
      lock.ReaderLock();
    return true;
  };
  auto work = [&](int seed) {
    for (int round = 0; round < kRounds; ++round) {
      // Steps of 7 move the choice by 3 modulo 4, so each thread cycles through all four kinds:
      // for seed 1, rounds 0 to 3 give 1, 0, 3, 2. A choice below 2 means writer, and an odd
      // choice means try only.
      const int choice = (round * 7 + seed) % 4;
      const bool asWriter = choice < 2;
      // A failed try skips the round without Unlock, since nothing was entered.
      if (!enter(asWriter, choice % 2 == 1)) continue;
      if (asWriter) {
        // The post-increment yields the count from before this writer, so a non-zero value means
        // another writer was already inside.
        if (writersInside++ != 0 || readersInside != 0) ++violations;
        ++writes;
        std::this_thread::yield();
        --writersInside;
      } else {
        // The reader counts itself before checking, so a writer that wrongly entered now would
        // also see it.
        ++readersInside;
        if (writersInside != 0) ++violations;
        std::this_thread::yield();
        --readersInside;
      }
      lock.Unlock();
    }
  };
  std::vector<std::thread> threads;
  std::vector<std::future<void>> ended;
  for (int seed = 0; seed < kThreads; ++seed) {
    // The packaged_task supplies the future that JoinInTime waits on.
    std::packaged_task<void()> task([&work, seed] { work(seed); });
    ended.push_back(task.get_future());
    threads.emplace_back(std::move(task));
  }
  for (int i = 0; i < kThreads; ++i) JoinInTime(threads[i], ended[i]);
  EXPECT_EQ(violations, 0);
  // Blocking writer rounds always enter, so a count of writes above zero shows that writers took
  // part.
  EXPECT_GT(writes, 0);
  EXPECT_TRUE(TryAndLeave(lock, &TReaderWriterLock::TryWriterLock)) << "every entry was left";
}

}  // namespace
}  // namespace corvela

/*
 * Tests TProcessLock::Acquire across processes: one holder at a time, a timed wait that ends in
 * lrBusy, release when the lock object is reset or its holder is killed, and lrFailed without
 * blocking when a FIFO, link or folder stands at the lock path. Other processes come from fork,
 * either through test::InChild, whose answer comes back as "true" or "false", or directly, with a
 * pipe that tells the parent when the holder has the lock.
 */
#include "platform/process_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/test_support.h"

namespace corvela::platform {
namespace {

using namespace std::chrono_literals;
using TResult = TProcessLock::TResult;

class ProcessLockTest : public ::testing::Test {
 protected:
  std::u16string Path() const { return FDir.File("run.lock"); }
  std::string NativePath() const { return (FDir.Path() / "run.lock").string(); }

  test::TTempDir FDir;
};

// Whether another process can take the lock at once.
std::string TakenElsewhere(const std::u16string& path) {
  return test::InChild([&] {
    TResult result;
    return TProcessLock::Acquire(path, 0ms, result) != nullptr;
  });
}

TEST_F(ProcessLockTest, OneHolderAtATimeUntilItGoes) {
  TResult result;
  auto lock = TProcessLock::Acquire(Path(), 0ms, result);
  ASSERT_EQ(result, TResult::lrTaken);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(TakenElsewhere(Path()), "false");
  struct stat info {};
  ASSERT_EQ(::stat(NativePath().c_str(), &info), 0);
  // The lock file is created readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  lock.reset();
  EXPECT_EQ(TakenElsewhere(Path()), "true");
}

TEST_F(ProcessLockTest, BusyAfterTheWaitAndFreeWhenTheHolderIsKilled) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  // The child takes the lock, reports through the pipe whether it got it, and then pauses until
  // killed. _exit skips the atexit handlers and static destructors that belong to the parent's
  // test run.
  if (holder == 0) {
    TResult result;
    const auto lock = TProcessLock::Acquire(Path(), 0ms, result);
    [[maybe_unused]] const ssize_t sent = ::write(ready[1], lock ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
  }
  char taken = 0;
  // Waiting for that byte keeps the parent from trying the lock before the child holds it.
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(taken, '1');

  TResult result;
  // The 200 ms wait runs out with the holder still alive, giving null and lrBusy.
  EXPECT_EQ(TProcessLock::Acquire(Path(), 200ms, result), nullptr);
  EXPECT_EQ(result, TResult::lrBusy);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_NE(TProcessLock::Acquire(Path(), 0ms, result), nullptr);
  EXPECT_EQ(result, TResult::lrTaken);
}

TEST_F(ProcessLockTest, PlantedEntriesFailWithoutBlockingOrFollowing) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"link", [this](const std::string& path) {
         // The link points at a missing file that must still be missing afterwards, so Acquire did
         // not create it through the link.
         ASSERT_EQ(::symlink((FDir.Path() / "target").c_str(), path.c_str()), 0);
       }},
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(NativePath());
    c.plant(NativePath());
    EXPECT_EQ(test::InChild([&] {
                TResult result;
                return TProcessLock::Acquire(Path(), 0ms, result) == nullptr && result == TResult::lrFailed;
              }),
              "true");
    EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "target"));
  }
}

}  // namespace
}  // namespace corvela::platform

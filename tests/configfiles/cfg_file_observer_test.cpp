// File observers against real files whose last-write times the tests set.
#include "configfiles/cfg_file_observer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "util/exception.h"

namespace corvela {
namespace {

using enum TQXConfigFileType;

// 2023-11-14 22:13:20.123 UTC.
constexpr int64_t kSeconds = 1700000000;
// Starts 123 ms into the second, so adding 0.4 ms keeps the time inside the same millisecond while
// adding 5 ms moves it to another one, which is the split the reload test relies on.
constexpr int64_t kNanoseconds = 123000000;

// An owner that records its reloads in a shared log under its name.
class TOwner {
 public:
  // The observer gets a reload event bound to this owner's Reload and is filed under the given
  // kind, which is style unless stated.
  TOwner(std::vector<std::string>& log, std::string name, TQXConfigFileType kind = cftStyle)
      : FLog(log), FName(std::move(name)), FObserver(CfgFileReloadEvent<&TOwner::Reload>(*this), kind) {}

  TQXCfgFileObserver& Observer() { return FObserver; }
  // Runs inside the next reloads, after they were logged.
  std::function<void()> Then;
  // Holds the sender handed to the latest Reload, and stays null until one runs.
  void* Sender = nullptr;

 private:
  // Logs before it records the sender and runs Then, so a reload whose Then throws or frees
  // another owner still shows up in the log.
  void Reload(void* sender) {
    FLog.push_back(FName);
    Sender = sender;
    if (Then) Then();
  }

  std::vector<std::string>& FLog;
  std::string FName;
  // Declared last, so it is built after FLog and FName, which its reloads use, and destroyed
  // before them; its path is unbound before the name goes.
  TQXCfgFileObserver FObserver;
};

// A hook that logs its name and goes on.
struct THook {
  std::vector<std::string>& Log;
  std::string Name;
  bool Run(void*, void*) {
    Log.push_back(Name);
    return true;
  }
  // Each call builds a fresh event bound to the same hook and method; the tests register with one
  // and unregister with another, so removal must match events by what they are bound to.
  TQXEvent Event() { return QXEvent<&THook::Run>(*this); }
};

class CfgFileObserverTest : public ::testing::Test {
 protected:
  // Freeing the global registry on both ends keeps one test's bindings and hooks out of every
  // other test's passes.
  CfgFileObserverTest() { FreeCfgFileObservers(); }
  ~CfgFileObserverTest() override { FreeCfgFileObservers(); }

  // Paths go to observers as UTF-16 strings under the temporary folder.
  std::u16string Path(const std::string& name) const { return FDir.File(name); }

  // Creates the file when missing and sets its last-write time.
  void Touch(const std::string& name, int64_t seconds = kSeconds, int64_t nanoseconds = kNanoseconds) const {
    const std::filesystem::path path = FDir / name;
    // Writes only when the file is missing, so touching an existing file changes its time and not
    // its bytes.
    if (!std::filesystem::exists(path)) test::WriteBytes(path, "content");
    // utimensat takes the access time first and the modification time second; both are set to the
    // same instant.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // A failed ASSERT here leaves only Touch, so the calling test runs on with a file whose time
    // was not set.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // The registry keeps one list of bound paths per kind; Count and IndexOf on it show what is
  // bound.
  static TQXObservers& Paths(TQXConfigFileType kind = cftStyle) { return CfgFileObservers().Observers(kind); }

  test::TTempDir FDir;
  // Reload and hook names in the order they ran, shared by every owner and hook of a test.
  std::vector<std::string> FLog;
};

TEST_F(CfgFileObserverTest, BindingRemembersTheTimeAndRegistersUnderTheExactPath) {
  Touch("a.qxs");
  TOwner owner(FLog, "a");
  // Before any binding there is no remembered time.
  EXPECT_EQ(owner.Observer().WriteTime(), 0);

  owner.Observer().SetFileName(Path("a.qxs"));
  EXPECT_GT(owner.Observer().WriteTime(), 0);
  EXPECT_EQ(owner.Observer().WriteTime(), CfgFileWriteTime(Path("a.qxs")));
  EXPECT_EQ(Paths().IndexOf(Path("a.qxs")), 0);
  // Paths are matched case-sensitively, so the same name in other case is not found.
  EXPECT_EQ(Paths().IndexOf(Path("A.qxs")), -1);
  // Only the style list holds the path; every other kind's list stays empty.
  for (TQXConfigFileType kind : kConfigFileTypes) EXPECT_EQ(Paths(kind).Count(), kind == cftStyle ? 1 : 0);

  // Rebinding to a file that does not exist gives a zero time, yet the path is still registered
  // and replaces the earlier one.
  owner.Observer().SetFileName(Path("missing.qxs"));
  EXPECT_EQ(owner.Observer().WriteTime(), 0);
  EXPECT_EQ(Paths().IndexOf(Path("a.qxs")), -1);
  EXPECT_EQ(Paths().IndexOf(Path("missing.qxs")), 0);

  // An empty name unbinds the observer and leaves no path behind.
  owner.Observer().SetFileName(u"");
  EXPECT_EQ(owner.Observer().WriteTime(), 0);
  EXPECT_EQ(Paths().Count(), 0);
}

TEST_F(CfgFileObserverTest, APassReloadsWhenTheTimeDiffersByAMillisecondOrMore) {
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    bool Reloaded;
  };
  // A time that moves back counts as well as one that moves on, and a deleted file counts too;
  // only a difference within the same millisecond does not.
  const TCase cases[] = {
      {"untouched", [] {}, false},
      {"touched within the same millisecond", [this] { Touch("f.qxs", kSeconds, kNanoseconds + 400000); }, false},
      {"touched 5 ms later", [this] { Touch("f.qxs", kSeconds, kNanoseconds + 5000000); }, true},
      {"older version put in place", [this] { Touch("f.qxs", kSeconds - 3600); }, true},
      {"deleted", [this] { std::filesystem::remove(FDir / "f.qxs"); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FLog.clear();
    // The file is recreated after the deletion case, and every case starts again from the same
    // time.
    Touch("f.qxs");
    TOwner owner(FLog, "f");
    owner.Observer().SetFileName(Path("f.qxs"));
    c.Change();

    // NotifyAll checks every bound path whether or not it was marked.
    CfgFileObservers().NotifyAll(this);
    EXPECT_EQ(FLog, c.Reloaded ? std::vector<std::string>{"f"} : std::vector<std::string>{});
    // In every case, the within-a-millisecond one included, the remembered time afterwards equals
    // what CfgFileWriteTime reports for the file.
    EXPECT_EQ(owner.Observer().WriteTime(), CfgFileWriteTime(Path("f.qxs")));
    if (c.Reloaded) {
      // The sender given to the pass reaches the owner's Reload unchanged.
      EXPECT_EQ(owner.Sender, this);
    }

    CfgFileObservers().NotifyAll(this);
    EXPECT_EQ(FLog.size(), c.Reloaded ? 1u : 0u) << "the new time is remembered";
  }
}

TEST_F(CfgFileObserverTest, APassRunsTheHooksAndTheMarkedPathsInKindOrderTheNewestFirst) {
  Touch("s.qxs");
  Touch("c.qxc");
  // Two style owners share one path and a third owner of the connection kind has its own.
  TOwner first(FLog, "style first"), second(FLog, "style second"), conn(FLog, "conn", cftConn);
  for (TOwner* owner : {&first, &second}) owner->Observer().SetFileName(Path("s.qxs"));
  conn.Observer().SetFileName(Path("c.qxc"));
  THook before{FLog, "before"}, after{FLog, "after"};
  CfgFileObservers().RegisterBeforeNotify(before.Event());
  CfgFileObservers().RegisterAfterNotify(after.Event());
  Touch("s.qxs", kSeconds + 1);
  Touch("c.qxc", kSeconds + 1);

  // Notify looks only at marked kinds, so although both files changed it runs just the two hooks.
  CfgFileObservers().Notify(nullptr);
  EXPECT_EQ(FLog, (std::vector<std::string>{"before", "after"})) << "nothing was marked";
  EXPECT_EQ(Paths().Count(), 1) << "one group per path";

  FLog.clear();
  // Marking the connection kind makes the next Notify check it alone; the style owners stay silent
  // even though their file changed as well.
  Paths(cftConn).Changed();
  CfgFileObservers().Notify(nullptr);
  EXPECT_EQ(FLog, (std::vector<std::string>{"before", "conn", "after"}));

  FLog.clear();
  // The connection file changes again, because its reload in the previous pass took in the earlier
  // change.
  Touch("c.qxc", kSeconds + 2);
  CfgFileObservers().NotifyAll(nullptr);
  // Connection owners come before style owners, and on one path the owner bound last reloads
  // first, inside the before and after hooks.
  EXPECT_EQ(FLog, (std::vector<std::string>{"before", "conn", "style second", "style first", "after"}));

  FLog.clear();
  CfgFileObservers().UnregisterBeforeNotify(before.Event());
  CfgFileObservers().UnregisterAfterNotify(after.Event());
  // No file changed since the last pass and both hooks are gone, so nothing at all runs.
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(FLog, std::vector<std::string>{});
}

TEST_F(CfgFileObserverTest, UnregisteringHooksThatDoNotExistDoesNothing) {
  THook hook{FLog, "hook"};
  // Neither call throws, and the later pass shows nothing was added.
  CfgFileObservers().UnregisterBeforeNotify(hook.Event());
  CfgFileObservers().UnregisterAfterNotify(hook.Event());
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(FLog, std::vector<std::string>{});
}

TEST_F(CfgFileObserverTest, TheOwnersOwnSaveIsReloadedOnce) {
  Touch("f.qxs");
  TOwner owner(FLog, "f");
  owner.Observer().SetFileName(Path("f.qxs"));
  // The owner's own write happens after binding, and binding the same path again does not stop
  // that change from being reloaded.
  Touch("f.qxs", kSeconds + 10);
  owner.Observer().SetFileName(Path("f.qxs"));

  CfgFileObservers().NotifyAll(nullptr);
  // Over two passes the change causes exactly one reload.
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(FLog, std::vector<std::string>{"f"});
}

TEST_F(CfgFileObserverTest, AFailedReloadEndsThePassAndIsTriedAgain) {
  Touch("f.qxs");
  TOwner owner(FLog, "f");
  owner.Observer().SetFileName(Path("f.qxs"));
  // The time remembered at binding, which a failed reload must leave unchanged.
  const TDateTime bound = owner.Observer().WriteTime();
  THook after{FLog, "after"};
  CfgFileObservers().RegisterAfterNotify(after.Event());
  owner.Then = [] { throw Exception(u"damaged"); };
  Touch("f.qxs", kSeconds + 1);

  // The exception leaves NotifyAll, so the pass ends after the failing reload and the after hook
  // does not run.
  EXPECT_THROW(CfgFileObservers().NotifyAll(nullptr), Exception);
  EXPECT_EQ(FLog, std::vector<std::string>{"f"});
  // The time is kept, so the next pass sees the same change again.
  EXPECT_EQ(owner.Observer().WriteTime(), bound);

  owner.Then = nullptr;
  CfgFileObservers().NotifyAll(nullptr);
  // The retry reloads and then lets the after hook run.
  EXPECT_EQ(FLog, (std::vector<std::string>{"f", "f", "after"}));
  EXPECT_EQ(owner.Observer().WriteTime(), CfgFileWriteTime(Path("f.qxs")));
}

TEST_F(CfgFileObserverTest, ADestroyedObserverIsNotCalledAndItsPathGoes) {
  Touch("f.qxs");
  {
    TOwner owner(FLog, "f");
    owner.Observer().SetFileName(Path("f.qxs"));
  }
  // Destroying the owner unregisters its path, which was the only one.
  EXPECT_EQ(Paths().Count(), 0);
  Touch("f.qxs", kSeconds + 1);
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(FLog, std::vector<std::string>{});
}

TEST_F(CfgFileObserverTest, AnObjectFreedByAnotherReloadOfThePassIsNotCalled) {
  Touch("f.qxs");
  auto freed = std::make_unique<TOwner>(FLog, "freed");
  TOwner freeing(FLog, "freeing");
  freed->Observer().SetFileName(Path("f.qxs"));
  freeing.Observer().SetFileName(Path("f.qxs"));
  // The freeing owner was bound later, so it reloads first and destroys the other before that
  // one's turn comes.
  freeing.Then = [&] { freed.reset(); };
  Touch("f.qxs", kSeconds + 1);

  CfgFileObservers().NotifyAll(nullptr);
  // The freed owner's reload is skipped, not called on a destroyed object.
  EXPECT_EQ(FLog, std::vector<std::string>{"freeing"});
}

TEST_F(CfgFileObserverTest, AReloadThatBindsAnotherFileKeepsThatFilesTime) {
  Touch("old.qxs");
  // The new file is a minute older than the old one, so any mix-up between the two times would
  // show in the checks.
  Touch("new.qxs", kSeconds - 60);
  TOwner owner(FLog, "f");
  owner.Observer().SetFileName(Path("old.qxs"));
  owner.Then = [&] { owner.Observer().SetFileName(Path("new.qxs")); };
  Touch("old.qxs", kSeconds + 1);

  CfgFileObservers().NotifyAll(nullptr);
  // The time taken while rebinding during the reload is kept, and the pass does not overwrite it
  // with the old file's time.
  EXPECT_EQ(owner.Observer().WriteTime(), CfgFileWriteTime(Path("new.qxs")));
  EXPECT_EQ(Paths().IndexOf(Path("old.qxs")), -1);
  // No second reload follows, so the new file's time counts as already seen.
  CfgFileObservers().NotifyAll(nullptr);
  EXPECT_EQ(FLog, std::vector<std::string>{"f"});
}

TEST_F(CfgFileObserverTest, TheModulesLastShutDownFreesTheRegistry) {
  Touch("f.qxs");
  TOwner owner(FLog, "f");
  // Starts are counted, so two starts need two stops before the registry is freed.
  StartCfgFileObserversModule();
  StartCfgFileObserversModule();
  owner.Observer().SetFileName(Path("f.qxs"));
  StopCfgFileObserversModule();
  EXPECT_EQ(Paths().Count(), 1);
  StopCfgFileObserversModule();
  EXPECT_EQ(Paths().Count(), 0) << "a new, empty registry";
  // The owner outlives the registry it was bound in.
}

}  // namespace
}  // namespace corvela

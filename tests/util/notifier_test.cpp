/*
 * Tests TNotifier, which keeps per-event lists of synchronous and asynchronous handlers. Notify
 * runs the synchronous ones at once in the calling thread in registration order, and any of them
 * may veto by clearing goOn. Without a veto the notification is posted, and the asynchronous
 * handlers run when the creating thread calls HandleMessages. Posted notifications occupy slots, a
 * fixed table followed by a growing dynamic array, and the slots are reset once all are handled.
 * NotifyOwned frees its objects when the notification is finished, vetoed or dropped, and
 * NotifyInMainThread lets another thread wait while the creating thread delivers.
 */
#include "util/notifier.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "util/exception.h"

namespace corvela {
namespace {

using namespace std::chrono_literals;
using TCalls = std::vector<std::string>;

// Handlers are registered on kEvent, and kOther checks that another event does not reach them.
constexpr auto kEvent = TNotifierID::niThemeChanged;
constexpr auto kOther = TNotifierID::niUserConfigChanged;

// A handler that records its calls; it may veto or run an extra action.
struct THandler {
  THandler(TCalls& calls, std::string name) : Calls(&calls), Name(std::move(name)) {}

  // A shared log, so the order of calls across handlers can be compared.
  TCalls* Calls;
  std::string Name;
  bool Veto = false;
  std::function<void()> During;
  // The values each call received, widened back to TNotifyParam by Record, one pair per call.
  std::vector<std::pair<TNotifyParam, TNotifyParam>> Params;
  std::thread::id Thread;

  // Clearing goOn is the veto. During then runs inside the handler, where tests throw, register,
  // unregister or notify again.
  void Record(TNotifyParam param1, TNotifyParam param2, bool& goOn) {
    Calls->push_back(Name);
    Params.emplace_back(param1, param2);
    Thread = std::this_thread::get_id();
    if (Veto) goOn = false;
    if (During) During();
  }
  // Each On method has one of the handler signatures NotifyEvent can bind. The int32_t parameters
  // receive narrowed values, as the wide-value test shows.
  void OnPtrPtr(void* param1, void* param2, bool& goOn) {
    Record(reinterpret_cast<TNotifyParam>(param1), reinterpret_cast<TNotifyParam>(param2), goOn);
  }
  void OnIntInt(int32_t param1, int32_t param2, bool& goOn) { Record(param1, param2, goOn); }
  void OnIntPtr(int32_t param1, void* param2, bool& goOn) {
    Record(param1, reinterpret_cast<TNotifyParam>(param2), goOn);
  }
  void OnPtrInt(void* param1, int32_t param2, bool& goOn) {
    Record(reinterpret_cast<TNotifyParam>(param1), param2, goOn);
  }
  // Separate calls give events that compare equal, which UnregisterNotifier relies on to find an
  // earlier registration.
  TNotifyEvent Event() { return NotifyEvent<&THandler::OnPtrPtr>(*this); }
};

// Sets a flag when it goes, to show when an owned parameter is freed.
struct TTracked {
  explicit TTracked(bool& freed) : Freed(freed) {}
  ~TTracked() { Freed = true; }
  // Refers to the caller's flag, which must outlive this object.
  bool& Freed;
};

// Gives each test three recording handlers that share one call log, plus a fresh notifier.
// FNotifier is declared last, so it is destroyed before the handlers it may still refer to.
class NotifierTest : public ::testing::Test {
 protected:
  // Registers a, b and c in that order, either all synchronous or all asynchronous.
  void RegisterAll(TNotifierID id, bool sync) {
    for (THandler* handler : {&FA, &FB, &FC}) FNotifier.RegisterNotifier(id, handler->Event(), sync);
  }

  TCalls FCalls;
  THandler FA{FCalls, "a"};
  THandler FB{FCalls, "b"};
  THandler FC{FCalls, "c"};
  TNotifier FNotifier;
};

// Parameters arrive unchanged. Notifying kOther, where nothing is registered, returns true and
// calls nobody.
TEST_F(NotifierTest, SynchronousHandlersRunAtOnceInRegistrationOrder) {
  RegisterAll(kEvent, true);
  EXPECT_TRUE(FNotifier.Notify(kEvent, 7, -8));
  EXPECT_EQ(FCalls, (TCalls{"a", "b", "c"}));
  EXPECT_EQ(FB.Params, (decltype(FB.Params){{7, -8}}));
  EXPECT_TRUE(FNotifier.Notify(kOther));
  EXPECT_EQ(FCalls.size(), 3u);
}

// HandleMessages runs a, b and c for each of the two posted notifications and returns 2. An
// asynchronous veto has no effect, and a second call finds nothing.
TEST_F(NotifierTest, AsynchronousHandlersWaitForTheCreatingThreadsMessages) {
  RegisterAll(kEvent, false);
  FA.Veto = true;  // ignored when posted
  EXPECT_TRUE(FNotifier.Notify(kEvent, 1, 2));
  EXPECT_TRUE(FNotifier.Notify(kEvent, 3, 4));
  EXPECT_TRUE(FCalls.empty());
  EXPECT_EQ(FNotifier.HandleMessages(), 2);
  EXPECT_EQ(FCalls, (TCalls{"a", "b", "c", "a", "b", "c"}));
  EXPECT_EQ(FC.Params, (decltype(FC.Params){{1, 2}, {3, 4}}));
  EXPECT_EQ(FNotifier.HandleMessages(), 0);
}

// b's veto makes Notify return false before the synchronous c runs. The asynchronous c is not
// posted, so no slot is taken.
TEST_F(NotifierTest, AVetoStopsTheSynchronousHandlersAndKeepsTheAsynchronousOnesFromRunning) {
  RegisterAll(kEvent, true);
  FNotifier.RegisterNotifier(kEvent, FC.Event(), false);
  FB.Veto = true;
  EXPECT_FALSE(FNotifier.Notify(kEvent));
  EXPECT_EQ(FNotifier.HandleMessages(), 0);
  EXPECT_EQ(FCalls, (TCalls{"a", "b"}));
  EXPECT_EQ(FNotifier.Slots().Index(), 0);
}

// A value with bit 40 set reaches the void* first parameter whole, while the int32_t first
// parameters get its low 32 bits, 5. The value -1 arrives as -1 in both kinds.
TEST_F(NotifierTest, EveryHandlerKindReceivesTheNotificationsValues) {
  FNotifier.RegisterNotifier(kEvent, NotifyEvent<&THandler::OnIntInt>(FA), true);
  FNotifier.RegisterNotifier(kEvent, NotifyEvent<&THandler::OnIntPtr>(FB), true);
  FNotifier.RegisterNotifier(kEvent, NotifyEvent<&THandler::OnPtrInt>(FC), true);
  const TNotifyParam wide = (TNotifyParam{1} << 40) + 5;
  FNotifier.Notify(kEvent, wide, -1);
  EXPECT_EQ(FA.Params[0], std::make_pair(TNotifyParam{5}, TNotifyParam{-1}));
  EXPECT_EQ(FB.Params[0], std::make_pair(TNotifyParam{5}, TNotifyParam{-1}));
  EXPECT_EQ(FC.Params[0], std::make_pair(wide, TNotifyParam{-1}));
}

// The registrations are sync a, b, a and async a. Removing the later sync a leaves a and b, and
// the async a then runs from HandleMessages, so the log reads a, b, a; removing the earlier one
// would give b, a, a. UnregisterAllNotifiers then removes both the synchronous and the
// asynchronous entries of kEvent.
TEST_F(NotifierTest, UnregisteringRemovesTheLastEqualRegistrationOfThatTable) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  FNotifier.RegisterNotifier(kEvent, FB.Event(), true);
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  FNotifier.RegisterNotifier(kEvent, FA.Event(), false);
  FNotifier.UnregisterNotifier(kEvent, FA.Event(), true);
  FNotifier.UnregisterNotifier(kOther, FA.Event(), true);  // no list: nothing happens
  FNotifier.Notify(kEvent);
  FNotifier.HandleMessages();
  EXPECT_EQ(FCalls, (TCalls{"a", "b", "a"}));
  // The kinds bind different code, so they are different handlers.
  FNotifier.UnregisterNotifier(kEvent, NotifyEvent<&THandler::OnIntInt>(FB), true);
  FNotifier.UnregisterAllNotifiers();
  FNotifier.Notify(kEvent);
  FNotifier.HandleMessages();
  EXPECT_EQ(FCalls.size(), 3u);
}

// Notify calls a copy of the list taken before any handler runs. So b, removed by a, still runs
// this time, and c, added by a, waits until the next Notify, which calls a then c.
TEST_F(NotifierTest, HandlersMayRegisterAndUnregisterWhileTheyRun) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  FNotifier.RegisterNotifier(kEvent, FB.Event(), true);
  FA.During = [&] {
    FNotifier.UnregisterNotifier(kEvent, FB.Event(), true);
    FNotifier.RegisterNotifier(kEvent, FC.Event(), true);
    FA.During = nullptr;
  };
  FNotifier.Notify(kEvent);
  EXPECT_EQ(FCalls, (TCalls{"a", "b"}));  // the clone taken before is called
  FNotifier.Notify(kEvent);
  EXPECT_EQ(FCalls, (TCalls{"a", "b", "a", "c"}));
}

// Index counts the posts since the slots were last empty, and Used counts the posts not yet
// handled. After HandleMessages both are 0, and the next post is numbered 1 again.
TEST_F(NotifierTest, SlotsCountUpWhileOutstandingAndStartAgainWhenAllAreHandled) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), false);
  for (int i = 1; i <= 3; ++i) {
    FNotifier.Notify(kEvent);
    EXPECT_EQ(FNotifier.Slots().Index(), i);
  }
  EXPECT_EQ(FNotifier.Slots().Used(), 3);
  FNotifier.HandleMessages();
  EXPECT_EQ(FNotifier.Slots().Index(), 0);
  EXPECT_EQ(FNotifier.Slots().Used(), 0);
  FNotifier.Notify(kEvent);
  EXPECT_EQ(FNotifier.Slots().Index(), 1);
}

// The first 31 posts need no dynamic array. The 32nd starts it at length 4, and six posts, the
// 32nd to the 37th, need more than 4, so it grows to 8. All 37 parameter pairs come back in
// posting order.
TEST_F(NotifierTest, SlotsPastTheFixedTableGrowTheDynamicArrayAndKeepTheirParameters) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), false);
  for (int i = 1; i <= 31; ++i) FNotifier.Notify(kEvent, i, -i);
  EXPECT_EQ(FNotifier.Slots().DynamicLength(), 0);
  FNotifier.Notify(kEvent, 32, -32);
  EXPECT_EQ(FNotifier.Slots().Index(), 32);
  EXPECT_EQ(FNotifier.Slots().DynamicLength(), 4);
  for (int i = 33; i <= 37; ++i) FNotifier.Notify(kEvent, i, -i);
  EXPECT_EQ(FNotifier.Slots().DynamicLength(), 8);
  EXPECT_EQ(FNotifier.HandleMessages(), 37);
  ASSERT_EQ(FA.Params.size(), 37u);
  for (int i = 1; i <= 37; ++i) EXPECT_EQ(FA.Params[i - 1], std::make_pair(TNotifyParam{i}, TNotifyParam{-i}));
}

// The handler posts again while HandleMessages runs. That call handles only the notification
// present when it started, and the old slot was already freed, so the new one takes index 1.
TEST_F(NotifierTest, NotificationsPostedByAsynchronousHandlersWaitForTheNextCall) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), false);
  FA.During = [&] { FNotifier.Notify(kEvent); };
  FNotifier.Notify(kEvent);
  EXPECT_EQ(FNotifier.HandleMessages(), 1);
  EXPECT_EQ(FNotifier.Slots().Index(), 1);  // the slot was given back before
  EXPECT_EQ(FNotifier.HandleMessages(), 1);
  EXPECT_EQ(FCalls.size(), 2u);
}

// The owned object lives through the asynchronous handler and is freed after it. The handler gets
// 0 for the null first parameter and the object's address as the second.
TEST_F(NotifierTest, OwnedParametersAreFreedAfterTheAsynchronousHandlers) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), false);
  bool freed = false;
  FA.During = [&] { EXPECT_FALSE(freed); };
  auto object = std::make_unique<TTracked>(freed);
  const auto address = reinterpret_cast<TNotifyParam>(object.get());
  EXPECT_TRUE(FNotifier.NotifyOwned(kEvent, nullptr, std::move(object)));
  EXPECT_FALSE(freed);
  FNotifier.HandleMessages();
  EXPECT_TRUE(freed);
  EXPECT_EQ(FA.Params, (decltype(FA.Params){{0, address}}));
}

// With no handler for kOther the object is still freed by HandleMessages, not by NotifyOwned.
TEST_F(NotifierTest, OwnedParametersAreFreedAlsoWithoutHandlers) {
  bool freed = false;
  EXPECT_TRUE(FNotifier.NotifyOwned(kOther, std::make_unique<TTracked>(freed), nullptr));
  EXPECT_FALSE(freed);
  FNotifier.HandleMessages();
  EXPECT_TRUE(freed);
}

// A synchronous veto frees the owned object before NotifyOwned returns false.
TEST_F(NotifierTest, OwnedParametersOfAVetoedNotificationAreFreedAtOnce) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  FA.Veto = true;
  bool freed = false;
  EXPECT_FALSE(FNotifier.NotifyOwned(kEvent, std::make_unique<TTracked>(freed), nullptr));
  EXPECT_TRUE(freed);
}

// Destroying a notifier that still holds an unhandled notification frees that notification's owned
// object.
TEST_F(NotifierTest, OwnedParametersOfUnhandledNotificationsGoWithTheNotifier) {
  bool freed = false;
  {
    TNotifier notifier;
    notifier.NotifyOwned(kEvent, std::make_unique<TTracked>(freed), nullptr);
  }
  EXPECT_TRUE(freed);
}

// The handler's exception leaves HandleMessages, but the failing notification's object is still
// freed. The second notification stays posted, and the next call handles it and leaves no slot in
// use.
TEST_F(NotifierTest, AnAsynchronousHandlersErrorPassesOutAndStillFreesTheOwnedObjects) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), false);
  FA.During = [] { throw Exception(u"handler failed"); };
  bool freed = false;
  FNotifier.NotifyOwned(kEvent, std::make_unique<TTracked>(freed), nullptr);
  FNotifier.Notify(kEvent);
  EXPECT_THROW(FNotifier.HandleMessages(), Exception);
  EXPECT_TRUE(freed);
  FA.During = nullptr;
  EXPECT_EQ(FNotifier.HandleMessages(), 1);  // the second one is still there
  EXPECT_EQ(FNotifier.Slots().Used(), 0);
}

// kNotifierIDCount and 255 make register, unregister and Notify throw Exception without taking a
// slot. niAutoFindDup, the last valid number, works.
TEST_F(NotifierTest, EventNumbersPastTheTableAreRefused) {
  const auto beyond = static_cast<TNotifierID>(kNotifierIDCount);
  EXPECT_THROW(FNotifier.RegisterNotifier(beyond, FA.Event(), true), Exception);
  EXPECT_THROW(FNotifier.UnregisterNotifier(beyond, FA.Event(), false), Exception);
  EXPECT_THROW(FNotifier.Notify(static_cast<TNotifierID>(255)), Exception);
  EXPECT_EQ(FNotifier.Slots().Used(), 0);
  FNotifier.RegisterNotifier(TNotifierID::niAutoFindDup, FA.Event(), true);  // the last one is valid
  EXPECT_TRUE(FNotifier.Notify(TNotifierID::niAutoFindDup));
  EXPECT_EQ(FCalls, (TCalls{"a"}));
}

// Runs HandleMessages in this thread until `done` is ready or time is up.
template <class T>
bool HandleUntil(TNotifier& notifier, std::future<T>& done, int* handled = nullptr) {
  // Returns false after ten seconds, so the caller's ASSERT fails instead of waiting forever. The
  // counts from each HandleMessages are summed into handled when it is given.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (done.wait_for(1ms) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const int count = notifier.HandleMessages();
    if (handled) *handled += count;
  }
  return true;
}

// The worker's Notify runs the synchronous a in the worker. The asynchronous b waits for this
// thread, so the worker's own HandleMessages handles nothing.
TEST_F(NotifierTest, OtherThreadsRunSynchronousHandlersThemselvesAndPostToTheCreatingThread) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  FNotifier.RegisterNotifier(kEvent, FB.Event(), false);
  std::thread::id worker;
  int handledThere = -1;
  std::thread thread([&] {
    worker = std::this_thread::get_id();
    FNotifier.Notify(kEvent, 1, 2);
    handledThere = FNotifier.HandleMessages();
  });
  thread.join();
  EXPECT_EQ(FA.Thread, worker);
  EXPECT_EQ(handledThere, 0);
  EXPECT_TRUE(FB.Params.empty());
  EXPECT_EQ(FNotifier.HandleMessages(), 1);
  EXPECT_EQ(FB.Thread, std::this_thread::get_id());
}

// Four threads each register, notify and unregister their own synchronous counter 200 times, while
// the asynchronous posted counter stays registered. A counter can also be called by another
// thread's Notify while it is registered, so the test requires only at least 200 calls. The 800
// posts are handled afterwards in this thread.
TEST(Notifier, ThreadsMayRegisterAndNotifyAtTheSameTime) {
  struct TCounter {
    std::atomic<int> Count = 0;
    void On(int32_t, int32_t, bool&) { ++Count; }
  };
  constexpr int kThreads = 4, kRounds = 200;
  TNotifier notifier;
  std::array<TCounter, kThreads> counters;
  TCounter posted;
  notifier.RegisterNotifier(kEvent, NotifyEvent<&TCounter::On>(posted), false);
  std::vector<std::thread> threads;
  for (auto& counter : counters) {
    threads.emplace_back([&] {
      const TNotifyEvent event = NotifyEvent<&TCounter::On>(counter);
      for (int round = 0; round < kRounds; ++round) {
        notifier.RegisterNotifier(kEvent, event, true);
        notifier.Notify(kEvent);
        notifier.UnregisterNotifier(kEvent, event, true);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (auto& counter : counters) EXPECT_GE(counter.Count, kRounds);
  EXPECT_EQ(notifier.Slots().Used(), kThreads * kRounds);
  EXPECT_EQ(notifier.HandleMessages(), kThreads * kRounds);
  EXPECT_EQ(posted.Count, kThreads * kRounds);
  EXPECT_EQ(notifier.Slots().Index(), 0);
}

TEST_F(NotifierTest, NotifyInMainThreadFromAnotherThreadRunsInTheCreatingThreadAndAnswers) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  FNotifier.RegisterNotifier(kOther, FB.Event(), true);
  FB.Veto = true;
  bool freed = false;
  // Both requests run in this thread while HandleUntil handles messages. The first answers true,
  // and the second, vetoed by b, answers false after its object is freed.
  auto answers = std::async(std::launch::async, [&] {
    return std::make_pair(FNotifier.NotifyInMainThread(kEvent, 5, 6),
                          FNotifier.NotifyOwnedInMainThread(kOther, std::make_unique<TTracked>(freed), nullptr));
  });
  int handled = 0;
  ASSERT_TRUE(HandleUntil(FNotifier, answers, &handled));
  EXPECT_EQ(answers.get(), std::make_pair(true, false));
  EXPECT_EQ(FA.Thread, std::this_thread::get_id());
  EXPECT_EQ(FB.Thread, std::this_thread::get_id());
  EXPECT_TRUE(freed);
  // Both notifications and the posting of the first one, which may still wait
  // when the answers arrive; the vetoed second one posts nothing.
  handled += FNotifier.HandleMessages();
  EXPECT_EQ(handled, 3);
}

// Called from the creating thread, it delivers at once without any HandleMessages.
TEST_F(NotifierTest, NotifyInMainThreadInTheCreatingThreadIsAPlainNotification) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  EXPECT_TRUE(FNotifier.NotifyInMainThread(kEvent, 3, 4));
  EXPECT_EQ(FA.Params, (decltype(FA.Params){{3, 4}}));
}

// The exception thrown by a in this thread is carried back and rethrown to the asking thread
// through answer.get().
TEST_F(NotifierTest, HandlerErrorsOfANotificationInTheMainThreadReachTheAskingThread) {
  FNotifier.RegisterNotifier(kEvent, FA.Event(), true);
  FA.During = [] { throw Exception(u"handler failed"); };
  auto answer = std::async(std::launch::async, [&] { return FNotifier.NotifyInMainThread(kEvent); });
  ASSERT_TRUE(HandleUntil(FNotifier, answer));
  EXPECT_THROW(answer.get(), Exception);
}

TEST(Notifier, AWaitingThreadIsAnsweredFalseWhenTheNotifierGoesFirst) {
  auto notifier = std::make_unique<TNotifier>();
  auto answer = std::async(std::launch::async, [&] { return notifier->NotifyInMainThread(kEvent); });
  // The notifier must stay until the message is posted.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // PendingMessages reaching 1 shows the request is queued. Destroying the notifier then answers
  // the waiting thread false instead of leaving it blocked.
  while (notifier->PendingMessages() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(notifier->PendingMessages(), 1);
  notifier.reset();
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
}

// After two starts, the first StopNotifierModule keeps the same notifier with its handler, and the
// second ends it, so GlobalNotifier then gives a new notifier without handlers. FreeGlobalNotifier
// releases that last one.
TEST(Notifier, GlobalNotifierIsOneObjectFromModuleStartToTheLastStop) {
  StartNotifierModule();
  TNotifier& notifier = GlobalNotifier();
  EXPECT_TRUE(notifier.InCreatingThread());
  StartNotifierModule();
  EXPECT_EQ(&GlobalNotifier(), &notifier);
  TCalls calls;
  THandler handler{calls, "h"};
  notifier.RegisterNotifier(kEvent, handler.Event(), true);
  StopNotifierModule();
  GlobalNotifier().Notify(kEvent);
  EXPECT_EQ(calls.size(), 1u);
  StopNotifierModule();
  GlobalNotifier().Notify(kEvent);  // a new notifier without handlers
  EXPECT_EQ(calls.size(), 1u);
  FreeGlobalNotifier();
}

}  // namespace
}  // namespace corvela

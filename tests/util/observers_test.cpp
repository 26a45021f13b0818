/*
 * Checks the handler group TQXObserver and the name-keyed collection TQXObservers using handlers
 * that append their names to one shared list, so each test compares that list with an expected
 * call order. The tests expect several things. Notify runs handlers only while the group is marked
 * changed. NotifyAll runs them newest first and clears the mark. A false answer stops the run.
 * Adding, removing or notifying again from inside a handler does not disturb the pass already
 * under way.
 */
#include "util/observers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvela {
namespace {

using TCalls = std::vector<std::string>;

// A handler that records its name and the parameters it got, answers as
// told and may run an extra action while it is called.
struct THandler {
  THandler(TCalls& calls, std::string name) : Calls(&calls), Name(std::move(name)) {}

  TCalls* Calls;
  std::string Name;
  bool Answer = true;
  std::function<void()> During;
  void* Param1 = nullptr;
  void* Param2 = nullptr;

  bool Handle(void* param1, void* param2) {
    Calls->push_back(Name);
    Param1 = param1;
    Param2 = param2;
    // During runs after the name is recorded, so any calls a handler causes from inside itself
    // appear after its own entry.
    if (During) During();
    return Answer;
  }
  // Each call builds a new event bound to Handle on this object. The tests add and remove with
  // separate calls, so they rely on such events comparing equal.
  TQXEvent Event() { return QXEvent<&THandler::Handle>(*this); }
};

class ObserverTest : public ::testing::Test {
 protected:
  THandler FA{FCalls, "a"};
  THandler FB{FCalls, "b"};
  THandler FC{FCalls, "c"};
  TCalls FCalls;
  TQXObserver FGroup{u"group"};
};

TEST_F(ObserverTest, HandlersOfTheSameMemberCompareByObject) {
  EXPECT_EQ(FA.Event(), FA.Event());
  EXPECT_NE(FA.Event(), FB.Event());
}

TEST_F(ObserverTest, NotifyWithoutChangeCallsNothing) {
  FGroup.AddEvent(FA.Event());
  EXPECT_TRUE(FGroup.Notify(nullptr, nullptr));
  EXPECT_TRUE(FCalls.empty());
  EXPECT_EQ(FGroup.EventCount(), 1);  // the active copy was taken all the same
}

TEST_F(ObserverTest, NotifyAllCallsNewestFirstWithTheParametersAndClearsTheMark) {
  for (THandler* handler : {&FA, &FB, &FC}) FGroup.AddEvent(handler->Event());
  int first = 1, second = 2;
  EXPECT_TRUE(FGroup.NotifyAll(&first, &second));
  // Added a, b, c and called c, b, a: the newest entry runs first.
  EXPECT_EQ(FCalls, (TCalls{"c", "b", "a"}));
  EXPECT_EQ(FA.Param1, &first);
  EXPECT_EQ(FA.Param2, &second);
  EXPECT_FALSE(FGroup.IsChanged());
  // The mark is cleared, so a plain Notify now calls nothing and the count stays at three.
  EXPECT_TRUE(FGroup.Notify(nullptr, nullptr));
  EXPECT_EQ(FCalls.size(), 3u);
}

TEST_F(ObserverTest, AddingTheSameHandlerTwiceKeepsOneEntry) {
  FGroup.AddEvent(FA.Event());
  FGroup.AddEvent(FA.Event());
  FGroup.NotifyAll(nullptr, nullptr);
  EXPECT_EQ(FCalls, (TCalls{"a"}));
  EXPECT_EQ(FGroup.EventCount(), 1);
}

TEST_F(ObserverTest, RemovingTheMiddleHandlerKeepsTheOthersInOrder) {
  for (THandler* handler : {&FA, &FB, &FC}) FGroup.AddEvent(handler->Event());
  FGroup.RemoveEvent(FB.Event());
  FGroup.NotifyAll(nullptr, nullptr);
  EXPECT_EQ(FCalls, (TCalls{"c", "a"}));
}

TEST_F(ObserverTest, AFalseAnswerStopsTheNotification) {
  for (THandler* handler : {&FA, &FB, &FC}) FGroup.AddEvent(handler->Event());
  FB.Answer = false;
  EXPECT_FALSE(FGroup.NotifyAll(nullptr, nullptr));
  // c answers true and the run goes on, b answers false, so a is never called. The mark is cleared
  // even though the run stopped.
  EXPECT_EQ(FCalls, (TCalls{"c", "b"}));
  EXPECT_FALSE(FGroup.IsChanged());
}

TEST_F(ObserverTest, EditsDuringANotificationTakeEffectAtTheNextOne) {
  FGroup.AddEvent(FA.Event());
  FGroup.AddEvent(FB.Event());
  FB.During = [&] {
    FGroup.RemoveEvent(FA.Event());
    FGroup.AddEvent(FC.Event());
    FB.During = nullptr;
  };
  FGroup.NotifyAll(nullptr, nullptr);
  // b runs first as the newest, removes a and adds c, yet a still runs in this pass. The next pass
  // sees c added as newest, then b.
  EXPECT_EQ(FCalls, (TCalls{"b", "a"}));
  FCalls.clear();
  FGroup.NotifyAll(nullptr, nullptr);
  EXPECT_EQ(FCalls, (TCalls{"c", "b"}));
}

TEST_F(ObserverTest, AHandlerMayNotifyItsOwnGroupAgain) {
  for (THandler* handler : {&FA, &FB, &FC}) FGroup.AddEvent(handler->Event());
  FC.During = [&] {
    FC.During = nullptr;
    FGroup.RemoveEvent(FB.Event());
    FGroup.NotifyAll(nullptr, nullptr);  // replaces the active copy under way
  };
  FGroup.NotifyAll(nullptr, nullptr);
  // The outer pass calls c, whose action removes b and starts an inner pass over c and a, where c
  // no longer notifies again. The outer pass then goes on with b and a, as it had them before b
  // was removed.
  EXPECT_EQ(FCalls, (TCalls{"c", "c", "a", "b", "a"}));
}

class ObserversTest : public ObserverTest {
 protected:
  TQXObservers FGroups;
};

TEST_F(ObserversTest, AddCreatesOneGroupPerNameAndMatchesNamesExactly) {
  FGroups.Add(u"one", FA.Event());
  FGroups.Add(u"one", FB.Event());
  FGroups.Add(u"two", FC.Event());
  ASSERT_EQ(FGroups.Count(), 2);
  EXPECT_EQ(FGroups.IndexOf(u"two"), 1);
  EXPECT_EQ(FGroups.IndexOf(u"TWO"), -1);
  EXPECT_EQ(FGroups.Observers(0).Name(), u"one");
}

TEST_F(ObserversTest, NotifyingAMissingGroupAnswersTrue) {
  EXPECT_TRUE(FGroups.Notify(u"none", nullptr, nullptr));
  EXPECT_TRUE(FGroups.NotifyAll(u"none", nullptr, nullptr));
}

TEST_F(ObserversTest, NamedNotificationsReachOnlyThatGroupAndPassTheAnswer) {
  FGroups.Add(u"one", FA.Event());
  FGroups.Add(u"two", FB.Event());
  FB.Answer = false;
  EXPECT_TRUE(FGroups.Notify(u"two", nullptr, nullptr));  // not changed yet
  // NotifyAll on a named group hands back that group's false answer, and only b of group two runs.
  EXPECT_FALSE(FGroups.NotifyAll(u"two", nullptr, nullptr));
  EXPECT_EQ(FCalls, (TCalls{"b"}));
}

TEST_F(ObserversTest, NotifyingEveryGroupGoesFromTheLastAndReachesOnlyChangedOnes) {
  FGroups.Add(u"one", FA.Event());
  FGroups.Add(u"two", FB.Event());
  FGroups.Add(u"three", FC.Event());
  FA.Answer = FC.Answer = false;  // answers are not collected
  // Changed marks every group; unmarking "two" then leaves "one" and "three" marked.
  FGroups.Changed();
  FGroups.Observers(1).Unchanged();
  EXPECT_EQ(FGroups.ChangedCount(), 2);
  FGroups.Notify(nullptr, nullptr);
  // Groups run from the last one created, three (c) then one (a). The false answers stop neither
  // group from being reached.
  EXPECT_EQ(FCalls, (TCalls{"c", "a"}));
  EXPECT_EQ(FGroups.ChangedCount(), 0);
  FCalls.clear();
  FGroups.NotifyAll(nullptr, nullptr);
  // NotifyAll ignores the marks and runs every group, again from the last.
  EXPECT_EQ(FCalls, (TCalls{"c", "b", "a"}));
}

TEST_F(ObserversTest, RemovingTheLastHandlerRemovesTheGroup) {
  FGroups.Add(u"one", FA.Event());
  FGroups.NotifyAll(u"one", nullptr, nullptr);
  // Even after a notification has run, removing the group's only handler drops the whole group.
  FGroups.Remove(u"one", FA.Event());
  EXPECT_EQ(FGroups.IndexOf(u"one"), -1);
  FGroups.Remove(u"one", FA.Event());  // no group: nothing happens
  EXPECT_EQ(FGroups.Count(), 0);
}

TEST_F(ObserversTest, RemovingOneOfTwoHandlersBeforeAnyNotificationKeepsTheOther) {
  FGroups.Add(u"one", FA.Event());
  FGroups.Add(u"one", FB.Event());
  FGroups.Remove(u"one", FA.Event());
  ASSERT_EQ(FGroups.IndexOf(u"one"), 0);
  FGroups.NotifyAll(u"one", nullptr, nullptr);
  EXPECT_EQ(FCalls, (TCalls{"b"}));
}

TEST_F(ObserversTest, AHandlerMayRemoveItsOwnGroupWhileItRuns) {
  FGroups.Add(u"one", FA.Event());
  FGroups.Add(u"one", FB.Event());
  FGroups.Add(u"two", FC.Event());
  FB.During = [&] {
    FGroups.Remove(u"one", FA.Event());
    FGroups.Remove(u"one", FB.Event());
  };
  FGroups.NotifyAll(nullptr, nullptr);
  // Group two runs first (c). In group one, b runs as newest and removes both handlers and with
  // them the group, yet a still runs, and only group two is left.
  EXPECT_EQ(FCalls, (TCalls{"c", "b", "a"}));
  EXPECT_EQ(FGroups.Count(), 1);
}

}  // namespace
}  // namespace corvela

/*
 * Keeps named groups of handlers and runs a group's handlers only when it is marked as changed. A
 * group edits a background list and marks itself dirty, and Notify copies that list into the one
 * it runs from, so edits made during a notification take effect at the next one. The collection
 * finds groups by name, creates a group for its first handler and drops one that is left with
 * none. Notifications of every group run over a copy of the list of shared pointers.
 */
#include "util/observers.h"

#include <algorithm>

namespace corvela {
namespace {

// Runs over a copy of the group list, which keeps the groups alive while
// handlers add or remove groups.
template <class Action>
void EachFromLast(const std::vector<std::shared_ptr<TQXObserver>> observers, Action action) {
  for (auto observer = observers.rbegin(); observer != observers.rend(); ++observer) action(**observer);
}

}  // namespace

TQXObserver::TQXObserver(std::u16string AName) : FName(std::move(AName)) {}

void TQXObserver::AddEvent(const TQXEvent& Event) {
  // A duplicate handler is ignored and leaves the group clean.
  if (std::find(FBackgroundEvents.begin(), FBackgroundEvents.end(), Event) != FBackgroundEvents.end()) return;
  FBackgroundEvents.push_back(Event);
  FIsDirty = true;
}

void TQXObserver::RemoveEvent(const TQXEvent& Event) {
  const auto found = std::find(FBackgroundEvents.begin(), FBackgroundEvents.end(), Event);
  if (found != FBackgroundEvents.end()) FBackgroundEvents.erase(found);
  // The group is marked dirty even when nothing was removed, which costs only a recopy at the next
  // Notify.
  FIsDirty = true;
}

bool TQXObserver::Notify(void* Param1, void* Param2) {
  // The copy is refreshed even when the group is unchanged, so EventCount follows edits after any
  // Notify call.
  if (FIsDirty) {
    FEvents = FBackgroundEvents;
    FIsDirty = false;
  }
  if (!FIsChanged) return true;
  // The mark is cleared before the handlers run, so a handler that notifies this group again finds
  // nothing to do unless it marks it changed.
  FIsChanged = false;
  // A handler may notify this group again, which may replace FEvents.
  const std::vector<TQXEvent> events = FEvents;
  for (auto event = events.rbegin(); event != events.rend(); ++event)
    if (!(*event)(Param1, Param2)) return false;
  return true;
}

bool TQXObserver::NotifyAll(void* Param1, void* Param2) {
  Changed();
  return Notify(Param1, Param2);
}

int TQXObservers::ChangedCount() const {
  return static_cast<int>(
      std::count_if(FObservers.begin(), FObservers.end(), [](const auto& observer) { return observer->IsChanged(); }));
}

void TQXObservers::Add(std::u16string_view Name, const TQXEvent& Event) {
  std::shared_ptr<TQXObserver> observer = Find(Name);
  // Names stay unique because a group is made only when the lookup fails, and the new group is
  // appended at the end.
  if (!observer) observer = FObservers.emplace_back(std::make_shared<TQXObserver>(std::u16string(Name)));
  observer->AddEvent(Event);
}

void TQXObservers::Remove(std::u16string_view Name, const TQXEvent& Event) {
  const int index = IndexOf(Name);
  if (index < 0) return;
  TQXObserver& observer = *FObservers[index];
  observer.RemoveEvent(Event);
  // Judged by the registered handlers, not by the copy the last
  // notification used: one taken before recent additions would drop them.
  if (observer.RegisteredCount() == 0) FObservers.erase(FObservers.begin() + index);
}

int TQXObservers::IndexOf(std::u16string_view Name) const {
  for (size_t i = 0; i < FObservers.size(); ++i)
    if (FObservers[i]->Name() == Name) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<TQXObserver> TQXObservers::Find(std::u16string_view Name) const {
  const int index = IndexOf(Name);
  // A shared copy is returned so the group outlives a removal that happens during the caller's
  // use.
  return index < 0 ? nullptr : FObservers[index];
}

void TQXObservers::Changed() {
  for (auto& observer : FObservers) observer->Changed();
}

void TQXObservers::Unchanged() {
  for (auto& observer : FObservers) observer->Unchanged();
}

bool TQXObservers::Notify(std::u16string_view AName, void* Param1, void* Param2) {
  const std::shared_ptr<TQXObserver> observer = Find(AName);
  return !observer || observer->Notify(Param1, Param2);
}

bool TQXObservers::NotifyAll(std::u16string_view AName, void* Param1, void* Param2) {
  const std::shared_ptr<TQXObserver> observer = Find(AName);
  return !observer || observer->NotifyAll(Param1, Param2);
}

void TQXObservers::Notify(void* Param1, void* Param2) {
  EachFromLast(FObservers, [&](TQXObserver& observer) { observer.Notify(Param1, Param2); });
}

void TQXObservers::NotifyAll(void* Param1, void* Param2) {
  EachFromLast(FObservers, [&](TQXObserver& observer) { observer.NotifyAll(Param1, Param2); });
}

}  // namespace corvela

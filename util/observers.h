// Named groups of change handlers. A group notifies its handlers only when
// something was marked as changed since its last notification; a handler
// that answers false stops the notification. Groups have no locking: each is
// used from one thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/method.h"

namespace corvela {

// A handler of a group: (Param1, Param2) → go on.
using TQXEvent = TMethod<bool(void* param1, void* param2)>;

// `Member` of `object` as a group handler.
template <auto Member, class C>
TQXEvent QXEvent(C& object) {
  return BindMethod<bool(void*, void*), Member>(object);
}

class TQXObserver {
 public:
  explicit TQXObserver(std::u16string AName);

  const std::u16string& Name() const { return FName; }
  bool IsChanged() const { return FIsChanged; }
  // Handlers in the copy the next notification starts from (edits made
  // since the last notification are not counted yet).
  int EventCount() const { return static_cast<int>(FEvents.size()); }
  // Handlers registered now, edits included.
  int RegisteredCount() const { return static_cast<int>(FBackgroundEvents.size()); }

  // Appends the handler unless an equal one is registered.
  void AddEvent(const TQXEvent& Event);
  void RemoveEvent(const TQXEvent& Event);
  void Changed() { FIsChanged = true; }
  void Unchanged() { FIsChanged = false; }

  // When changed: clears the mark and calls the handlers, the newest first,
  // until one answers false (the answer then is false). Edits made during a
  // notification take effect at the next one.
  bool Notify(void* Param1, void* Param2);
  bool NotifyAll(void* Param1, void* Param2);

 private:
  bool FIsDirty = false;
  bool FIsChanged = false;
  std::vector<TQXEvent> FEvents;
  std::vector<TQXEvent> FBackgroundEvents;
  std::u16string FName;
};

class TQXObservers {
 public:
  int Count() const { return static_cast<int>(FObservers.size()); }
  TQXObserver& Observers(int Index) const { return *FObservers.at(Index); }
  int ChangedCount() const;

  // The group named `Name`, created when missing, gets the handler.
  void Add(std::u16string_view Name, const TQXEvent& Event);
  // Removes the handler; a group left without registered handlers goes
  // (a notification of it that is under way still ends normally).
  void Remove(std::u16string_view Name, const TQXEvent& Event);
  // Exact, case-sensitive match; -1 when there is no such group.
  int IndexOf(std::u16string_view Name) const;

  void Changed();
  void Unchanged();

  // The named group's answer; true when there is no such group.
  bool Notify(std::u16string_view AName, void* Param1, void* Param2);
  bool NotifyAll(std::u16string_view AName, void* Param1, void* Param2);
  // Every group, the last first; the answers are not collected.
  void Notify(void* Param1, void* Param2);
  void NotifyAll(void* Param1, void* Param2);

 private:
  std::shared_ptr<TQXObserver> Find(std::u16string_view Name) const;

  // Shared so that a notification keeps alive the groups it runs over, even
  // when one of their handlers removes them.
  std::vector<std::shared_ptr<TQXObserver>> FObservers;
};

}  // namespace corvela

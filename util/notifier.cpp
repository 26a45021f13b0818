/*
 * Runs the event bus: per-event handler tables under a reader-writer lock, parameter slots for
 * posted notifications, and a message queue that the creating thread drains. Deliver calls a copy
 * of the event's synchronous handlers in the calling thread, and any of them may veto. Otherwise
 * the parameters go into a slot and a message naming the event and the slot is queued.
 * HandleMessages later runs that message, which calls HandleEvent to take the parameters back and
 * call a copy of the asynchronous handlers. Other threads wrap a notification in a task posted to
 * the same queue and wait for its answer.
 */
#include "util/notifier.h"

#include <algorithm>

#include "util/exception.h"
#include "util/format.h"
#include "util/module_count.h"
#include "util/translate.h"

namespace corvela {
namespace {

// Guards only the creation and freeing of gNotifier, not the calls made on it.
std::mutex gNotifierLock;
std::unique_ptr<TNotifier> gNotifier;
TModuleCount gModule;

// The table entry of an event; numbers past the table are a caller's error
// that would otherwise reach past its end.
int TableIndex(TNotifierID ID) {
  const int index = static_cast<int>(ID);
  if (index >= kNotifierIDCount) throw Exception(Format(Translate(u"Unknown notifier event %d"), {index}));
  return index;
}

// One side of the handler tables' lock for the life of the object.
class TTableLock {
 public:
  enum TSide { tsReader, tsWriter };
  TTableLock(TReaderWriterLock& lock, TSide side) : FLock(lock) {
    side == tsWriter ? lock.WriterLock() : lock.ReaderLock();
  }
  // Unlock tells the two sides apart by the calling thread, so the object must be destroyed in the
  // thread that built it.
  ~TTableLock() { FLock.Unlock(); }
  TTableLock(const TTableLock&) = delete;
  TTableLock& operator=(const TTableLock&) = delete;

 private:
  TReaderWriterLock& FLock;
};

}  // namespace

void TNotifyEventList::Delete(const TNotifyEvent& Event) {
  // The reverse search finds the last equal entry, and next(...).base() turns it into the forward
  // iterator of that same element: deleting A from [A, B, A] leaves [A, B].
  const auto last = std::find(FItems.rbegin(), FItems.rend(), Event);
  if (last != FItems.rend()) FItems.erase(std::next(last).base());
}

int TNotifySlots::Take(TNotifyParamRec params) {
  std::lock_guard lock(FCSSlot);
  // Pre-increment makes numbering start at 1, so entry 0 of the fixed table stays unused. Numbers
  // keep rising while any slot is outstanding: with 1 and 2 taken and 1 given back, the next is 3.
  const int slot = ++FSlotsIndex;
  ++FSlotsUsed;
  // Slot 32 is dynamic entry 0. The array grows by four whenever the slot reaches its end: slot 32
  // with size 0 gives 4, and slot 36 gives 8. It never shrinks.
  if (slot >= kStaticSlots && FSlotsDynamic.size() <= static_cast<size_t>(slot - kStaticSlots))
    FSlotsDynamic.resize(FSlotsDynamic.size() + 4);
  At(slot) = std::move(params);
  return slot;
}

TNotifyParamRec TNotifySlots::GiveBack(int slot) {
  std::lock_guard lock(FCSSlot);
  // Moving out leaves the slot empty, so the owned objects now live only in the returned record.
  TNotifyParamRec params = std::move(At(slot));
  if (--FSlotsUsed <= 0) FSlotsIndex = 0;
  return params;
}

int TNotifySlots::Index() const {
  std::lock_guard lock(FCSSlot);
  return FSlotsIndex;
}

int TNotifySlots::Used() const {
  std::lock_guard lock(FCSSlot);
  return FSlotsUsed;
}

int TNotifySlots::DynamicLength() const {
  std::lock_guard lock(FCSSlot);
  return static_cast<int>(FSlotsDynamic.size());
}

TNotifyParamRec& TNotifySlots::At(int slot) {
  return slot < kStaticSlots ? FSlotsStatic.at(slot) : FSlotsDynamic.at(slot - kStaticSlots);
}

TNotifier::TNotifier() : FOwner(std::this_thread::get_id()) {}

void TNotifier::RegisterNotifier(TNotifierID ID, const TNotifyEvent& Event, bool Sync) {
  const int index = TableIndex(ID);
  TTableLock lock(FRWList, TTableLock::tsWriter);
  // A list is created on the first registration for its event, so table entries may be null.
  auto& list = (Sync ? FEventsSync : FEventsAsync)[index];
  if (!list) list = std::make_unique<TNotifyEventList>();
  list->Add(Event);
}

void TNotifier::UnregisterNotifier(TNotifierID ID, const TNotifyEvent& Event, bool Sync) {
  const int index = TableIndex(ID);
  TTableLock lock(FRWList, TTableLock::tsWriter);
  if (auto& list = (Sync ? FEventsSync : FEventsAsync)[index]) list->Delete(Event);
}

void TNotifier::UnregisterAllNotifiers() {
  TTableLock lock(FRWList, TTableLock::tsWriter);
  for (auto* table : {&FEventsSync, &FEventsAsync})
    for (auto& list : *table)
      if (list) list->Clear();
}

std::unique_ptr<TNotifyEventList> TNotifier::CloneList(const TEventTable& table, int index) {
  // The reader lock is held only while copying, and the handlers then run over the copy.
  TTableLock lock(FRWList, TTableLock::tsReader);
  return table[index] ? table[index]->Clone() : nullptr;
}

bool TNotifier::Notify(TNotifierID ID, TNotifyParam Param1, TNotifyParam Param2) {
  return Deliver(ID, {Param1, Param2, nullptr, nullptr});
}

bool TNotifier::NotifyOwned(TNotifierID ID, TOwnedParam Param1, TOwnedParam Param2) {
  // The values are read before the objects move into the record, because a moved-from TOwnedParam
  // holds null and would give 0.
  const TNotifyParam p1 = Param1.Value();
  const TNotifyParam p2 = Param2.Value();
  return Deliver(ID, {p1, p2, std::move(Param1), std::move(Param2)});
}

bool TNotifier::Deliver(TNotifierID ID, TNotifyParamRec params) {
  const int index = TableIndex(ID);
  // Handlers run without the lock held, so that they may register or
  // unregister handlers themselves.
  if (const auto handlers = CloneList(FEventsSync, index)) {
    for (int i = 0; i < handlers->Count(); ++i) {
      bool goOn = true;
      handlers->GetMethod(i)(params.P1, params.P2, goOn);
      // A veto returns before any slot is taken, so params, with any owned objects, is freed on
      // return.
      if (!goOn) return false;
    }
  }
  const int slot = FSlots.Take(std::move(params));
  const auto event = static_cast<uint8_t>(index);
  Post([this, event, slot] { HandleEvent(event, slot); });
  return true;
}

void TNotifier::HandleEvent(uint8_t event, int slot) {
  // Owned objects go with `params` after the handlers, also when there are
  // none or one of them raises.
  const TNotifyParamRec params = FSlots.GiveBack(slot);
  if (const auto handlers = CloneList(FEventsAsync, event)) {
    for (int i = 0; i < handlers->Count(); ++i) {
      bool goOn = true;
      // goOn is reset for each handler and never read, so asynchronous handlers can neither veto
      // nor stop the ones after them.
      handlers->GetMethod(i)(params.P1, params.P2, goOn);
    }
  }
}

bool TNotifier::NotifyInMainThread(TNotifierID ID, TNotifyParam Param1, TNotifyParam Param2) {
  return InMainThread(std::packaged_task<bool()>([this, ID, Param1, Param2] { return Notify(ID, Param1, Param2); }));
}

bool TNotifier::NotifyOwnedInMainThread(TNotifierID ID, TOwnedParam Param1, TOwnedParam Param2) {
  return InMainThread(std::packaged_task<bool()>([this, ID, p1 = std::move(Param1), p2 = std::move(Param2)]() mutable {
    return NotifyOwned(ID, std::move(p1), std::move(p2));
  }));
}

bool TNotifier::InMainThread(std::packaged_task<bool()> notification) {
  std::future<bool> answer = notification.get_future();
  if (InCreatingThread()) {
    notification();
    // get() gives the task's answer or rethrows what a handler raised.
    return answer.get();
  }
  // A message must be copyable; the task is not.
  auto task = std::make_shared<std::packaged_task<bool()>>(std::move(notification));
  Post([task = std::move(task)] { (*task)(); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return false;  // the notifier went with the message unhandled
  }
}

void TNotifier::Post(std::function<void()> message) {
  std::lock_guard lock(FWindowLock);
  FWindow.push_back(std::move(message));
}

int TNotifier::PendingMessages() const {
  std::lock_guard lock(FWindowLock);
  return static_cast<int>(FWindow.size());
}

int TNotifier::HandleMessages() {
  if (!InCreatingThread()) return 0;
  // Messages posted while these run wait for the next call, so that a
  // handler that notifies again cannot keep the call from ending.
  int handled = 0;
  // Only the creating thread pops and other threads only push, so the count taken here never
  // exceeds the queue's size.
  for (int pending = PendingMessages(); pending > 0; --pending) {
    std::function<void()> message;
    {
      std::lock_guard lock(FWindowLock);
      message = std::move(FWindow.front());
      FWindow.pop_front();
    }
    ++handled;
    // The message is taken out under the lock but run without it, since a message that posts would
    // otherwise lock FWindowLock again and deadlock.
    message();
  }
  return handled;
}

TNotifier& GlobalNotifier() {
  // Other threads notify too, and may be the first to ask.
  std::lock_guard lock(gNotifierLock);
  // The thread that asks first creates it and becomes the owner that HandleMessages requires.
  if (!gNotifier) gNotifier = std::make_unique<TNotifier>();
  return *gNotifier;
}

void FreeGlobalNotifier() {
  std::lock_guard lock(gNotifierLock);
  gNotifier.reset();
}

void StartNotifierModule() {
  // Only the first start creates the notifier, in the calling thread, which makes that thread the
  // owner.
  if (gModule.Start()) GlobalNotifier();
}

void StopNotifierModule() {
  if (gModule.Stop()) FreeGlobalNotifier();
}

}  // namespace corvela

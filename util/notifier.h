// The process-wide event bus of the product.
//
// Each numbered event (notifier_id.h) has synchronous handlers, called at
// once in the notifying thread and able to veto, and asynchronous handlers,
// called later in the thread that created the notifier. That thread runs
// them when it calls HandleMessages, which stands in for the message loop of
// a hidden window: notifications are posted to it in order and each carries
// the number of a parameter slot.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "util/method.h"
#include "util/notifier_id.h"
#include "util/reader_writer_lock.h"

namespace corvela {

// A parameter of a notification: a pointer-sized value.
using TNotifyParam = std::intptr_t;

// A handler: (Param1, Param2, var GoOn).
using TNotifyEvent = TMethod<void(TNotifyParam Param1, TNotifyParam Param2, bool& GoOn)>;

// The four kinds of handler. Pointers receive the notification's values
// unchanged, integers their low 32 bits.
template <class C>
using TNotifyEventIntInt = void (C::*)(int32_t, int32_t, bool& GoOn);
template <class C>
using TNotifyEventIntPtr = void (C::*)(int32_t, void*, bool& GoOn);
template <class C>
using TNotifyEventPtrInt = void (C::*)(void*, int32_t, bool& GoOn);
template <class C>
using TNotifyEventPtrPtr = void (C::*)(void*, void*, bool& GoOn);

template <class M, class C = typename method_detail::TMemberClass<M>::Type>
concept NotifyHandler = std::same_as<M, TNotifyEventIntInt<C>> || std::same_as<M, TNotifyEventIntPtr<C>> ||
                        std::same_as<M, TNotifyEventPtrInt<C>> || std::same_as<M, TNotifyEventPtrPtr<C>>;

// `Handler` (a member of one of the four kinds) of `object` as a handler.
template <auto Handler, class C>
  requires NotifyHandler<decltype(Handler)>
TNotifyEvent NotifyEvent(C& object) {
  return BindMethod<void(TNotifyParam, TNotifyParam, bool&), Handler>(object);
}

// The handlers of one event in registration order; one entry per
// registration.
class TNotifyEventList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TNotifyEvent& GetMethod(int Index) const { return FItems.at(Index); }
  void Add(const TNotifyEvent& Event) { FItems.push_back(Event); }
  // Removes the last entry equal to Event.
  void Delete(const TNotifyEvent& Event);
  void Clear() { FItems.clear(); }
  std::unique_ptr<TNotifyEventList> Clone() const { return std::make_unique<TNotifyEventList>(*this); }

 private:
  std::vector<TNotifyEvent> FItems;
};

// An object handed over to the notifier with a notification; the notifier
// frees it once the asynchronous handlers of the notification ran (or when
// the notification goes unhandled). Its address is the parameter value.
class TOwnedParam {
 public:
  TOwnedParam() = default;
  TOwnedParam(std::nullptr_t) {}
  template <class T>
  TOwnedParam(std::unique_ptr<T> object)
      : FObject(object.release(), [](void* held) { delete static_cast<T*>(held); }) {}

  TNotifyParam Value() const { return reinterpret_cast<TNotifyParam>(FObject.get()); }

 private:
  std::unique_ptr<void, void (*)(void*)> FObject{nullptr, nullptr};
};

// The parameters of one posted notification; O1 and O2 hold the objects the
// notifier owns (empty when the parameter is not owned).
struct TNotifyParamRec {
  TNotifyParam P1 = 0;
  TNotifyParam P2 = 0;
  TOwnedParam O1;
  TOwnedParam O2;
};

// The parameter slots of posted notifications. Numbers count up from 1 while
// notifications are outstanding and start again at 1 once all are handled;
// slots 1 to 31 are a fixed table, later ones a growing array.
class TNotifySlots {
 public:
  static constexpr int kStaticSlots = 32;

  int Take(TNotifyParamRec params);
  TNotifyParamRec GiveBack(int slot);

  // The number handed out last (0 when none is outstanding).
  int Index() const;
  int Used() const;
  int DynamicLength() const;

 private:
  TNotifyParamRec& At(int slot);

  mutable std::mutex FCSSlot;
  int FSlotsIndex = 0;
  std::vector<TNotifyParamRec> FSlotsDynamic;
  std::array<TNotifyParamRec, kStaticSlots> FSlotsStatic;
  int FSlotsUsed = 0;
};

class TNotifier {
 public:
  // The calling thread becomes the one that runs the asynchronous handlers.
  TNotifier();
  TNotifier(const TNotifier&) = delete;
  TNotifier& operator=(const TNotifier&) = delete;

  // Event numbers outside the table raise Exception in every operation.
  void RegisterNotifier(TNotifierID ID, const TNotifyEvent& Event, bool Sync);
  // Removes the last registration equal to Event.
  void UnregisterNotifier(TNotifierID ID, const TNotifyEvent& Event, bool Sync);
  void UnregisterAllNotifiers();

  // Calls the synchronous handlers in registration order; one that clears
  // GoOn vetoes: the answer is false and nothing more happens. Otherwise the
  // notification is posted for the asynchronous handlers and the answer is
  // true.
  bool Notify(TNotifierID ID, TNotifyParam Param1 = 0, TNotifyParam Param2 = 0);
  // The same, the notifier owning both objects from the call on; a vetoed
  // notification frees them at once.
  bool NotifyOwned(TNotifierID ID, TOwnedParam Param1, TOwnedParam Param2);
  // In the creating thread the same as Notify / NotifyOwned. In another
  // thread the notification runs in the creating thread, at its next
  // HandleMessages, while the caller waits for the answer (false when the
  // notifier goes first). Errors of the handlers pass to the caller.
  bool NotifyInMainThread(TNotifierID ID, TNotifyParam Param1 = 0, TNotifyParam Param2 = 0);
  bool NotifyOwnedInMainThread(TNotifierID ID, TOwnedParam Param1, TOwnedParam Param2);

  // Runs, in the creating thread, the messages posted up to the call, in
  // posting order: asynchronous notifications and notifications asked for
  // from other threads. Answers how many ran; in any other thread none run.
  int HandleMessages();
  int PendingMessages() const;

  bool InCreatingThread() const { return std::this_thread::get_id() == FOwner; }
  const TNotifySlots& Slots() const { return FSlots; }

 private:
  using TEventTable = std::array<std::unique_ptr<TNotifyEventList>, kNotifierIDCount>;

  bool Deliver(TNotifierID ID, TNotifyParamRec params);
  void HandleEvent(uint8_t event, int slot);
  std::unique_ptr<TNotifyEventList> CloneList(const TEventTable& table, int index);
  bool InMainThread(std::packaged_task<bool()> notification);
  void Post(std::function<void()> message);

  TReaderWriterLock FRWList;
  TEventTable FEventsAsync;
  TEventTable FEventsSync;
  TNotifySlots FSlots;
  // The posted messages of the creating thread; they go first when the
  // notifier goes, owned parameters and waiting callers' tasks with them.
  std::thread::id FOwner;
  mutable std::mutex FWindowLock;
  std::deque<std::function<void()>> FWindow;
};

// The process-wide notifier, created on first use; its creator should be the
// thread that calls HandleMessages (the main thread).
TNotifier& GlobalNotifier();
// Frees it; outstanding posted notifications are dropped.
void FreeGlobalNotifier();

// Module start-up creates the notifier in the starting (main) thread; the
// shut-down frees it.
void StartNotifierModule();
void StopNotifierModule();

}  // namespace corvela

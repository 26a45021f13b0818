/*
 * Tracks, for each bound TQXCfgFileObserver, the last-write time of its file, and calls its reload
 * event when a notification pass finds that time changed. Binding registers a check event under
 * the file path in the kind's TQXObservers group of the global registry, which is created on first
 * use, and records the object in FBound. A pass calls those check events, and CheckIfBound skips
 * any object that a reload has since unbound or destroyed. Unbind unregisters under the current
 * FFileName, so it must run before that name changes.
 */
#include "configfiles/cfg_file_observer.h"

#include <cmath>

#include "persistence/file_ops.h"
#include "util/module_count.h"

namespace corvela {
namespace {

// The tolerance within which SameWriteTime treats two times as equal.
constexpr TDateTime kOneMillisecond = 1.1574074074074074e-8;

std::unique_ptr<TQXCfgFileObservers> gRegistry;
TModuleCount gModule;

}  // namespace

// The test is strictly less, so two times exactly kOneMillisecond apart count as different.
bool SameWriteTime(TDateTime a, TDateTime b) { return std::abs(a - b) < kOneMillisecond; }

// A missing file and an unreadable time both give 0. A file that disappears therefore differs from
// a nonzero remembered time and triggers one reload; after that, 0 matches 0 and no further reload
// follows.
TDateTime CfgFileWriteTime(const std::u16string& path) {
  if (path.empty() || !FileExists(path)) return 0;
  return GetFileDateTime(path).value_or(0);
}

TQXCfgFileObserver::TQXCfgFileObserver(TCfgFileReloadEvent OnReload, TQXConfigFileType CfgType)
    : FCfgType(CfgType), FOnReload(OnReload) {}

// Without a registry there is nothing to unbind from, and the check keeps the destructor from
// creating one.
TQXCfgFileObserver::~TQXCfgFileObserver() {
  if (!FFileName.empty() && gRegistry) gRegistry->Unbind(*this);
}

void TQXCfgFileObserver::SetFileName(const std::u16string& path) {
  if (path == FFileName) return;
  // This must run before FFileName changes, because Unbind unregisters under the current name.
  if (!FFileName.empty() && gRegistry) gRegistry->Unbind(*this);
  FFileName = path;
  FWriteTime = CfgFileWriteTime(FFileName);
  // CfgFileObservers creates the registry if it is missing, so binding still works after
  // FreeCfgFileObservers.
  if (!FFileName.empty()) CfgFileObservers().Bind(*this);
}

bool TQXCfgFileObserver::Check(void* Sender) {
  // The path is copied because the reload below may change FFileName.
  const std::u16string path = FFileName;
  const TDateTime time = CfgFileWriteTime(path);
  if (SameWriteTime(time, FWriteTime)) return true;
  // A reload event without code is skipped, but the new time is still taken over below.
  if (FOnReload.Code) FOnReload(Sender);
  // The reload may have bound this object to another file, whose time it
  // remembers already, or freed it.
  if (TQXCfgFileObservers::IsBound(this) && FFileName == path) FWriteTime = time;
  return true;
}

// The event pairs the static CheckIfBound with this object's address, so Unbind rebuilds the same
// event that Bind registered.
TQXEvent TQXCfgFileObserver::CheckEvent() { return {&TQXCfgFileObservers::CheckIfBound, this}; }

void TQXCfgFileObservers::Register(std::u16string_view Name, const TQXEvent& Event, TQXConfigFileType CfgType) {
  Observers(CfgType).Add(Name, Event);
}

void TQXCfgFileObservers::Unregister(std::u16string_view Name, const TQXEvent& Event, TQXConfigFileType CfgType) {
  Observers(CfgType).Remove(Name, Event);
}

void TQXCfgFileObservers::RegisterBeforeNotify(const TQXEvent& Event) {
  // The hook observer is created on the first registration; unregistering before that does
  // nothing.
  if (!FBeforeObserver) FBeforeObserver = std::make_unique<TQXObserver>(u"");
  FBeforeObserver->AddEvent(Event);
}

void TQXCfgFileObservers::UnregisterBeforeNotify(const TQXEvent& Event) {
  if (FBeforeObserver) FBeforeObserver->RemoveEvent(Event);
}

void TQXCfgFileObservers::RegisterAfterNotify(const TQXEvent& Event) {
  if (!FAfterObserver) FAfterObserver = std::make_unique<TQXObserver>(u"");
  FAfterObserver->AddEvent(Event);
}

void TQXCfgFileObservers::UnregisterAfterNotify(const TQXEvent& Event) {
  if (FAfterObserver) FAfterObserver->RemoveEvent(Event);
}

void TQXCfgFileObservers::Changed() {
  for (TQXObservers& observers : FObservers) observers.Changed();
}

void TQXCfgFileObservers::Unchanged() {
  for (TQXObservers& observers : FObservers) observers.Unchanged();
}

void TQXCfgFileObservers::Notify(void* Sender) {
  if (FBeforeObserver) FBeforeObserver->NotifyAll(Sender, nullptr);
  // Kinds are notified in FObservers' order, which follows TQXConfigFileType.
  for (TQXObservers& observers : FObservers) observers.Notify(Sender, nullptr);
  if (FAfterObserver) FAfterObserver->NotifyAll(Sender, nullptr);
}

void TQXCfgFileObservers::NotifyAll(void* Sender) {
  // Every path is marked first, so the pass that follows checks every bound object.
  Changed();
  Notify(Sender);
}

TQXObservers& TQXCfgFileObservers::Observers(TQXConfigFileType CfgType) {
  // at raises std::out_of_range for a value outside the kinds.
  return FObservers.at(static_cast<size_t>(CfgType));
}

void TQXCfgFileObservers::Bind(TQXCfgFileObserver& observer) {
  Register(observer.FFileName, observer.CheckEvent(), observer.FCfgType);
  // Unbind undoes these two steps in the reverse order.
  FBound.insert(&observer);
}

void TQXCfgFileObservers::Unbind(TQXCfgFileObserver& observer) {
  FBound.erase(&observer);
  Unregister(observer.FFileName, observer.CheckEvent(), observer.FCfgType);
}

bool TQXCfgFileObservers::CheckIfBound(void* observer, void* Sender, void*) {
  auto* bound = static_cast<TQXCfgFileObserver*>(observer);
  // An object that is no longer bound answers true, so the pass goes on with the other handlers.
  return !IsBound(bound) || bound->Check(Sender);
}

bool TQXCfgFileObservers::IsBound(const TQXCfgFileObserver* observer) {
  // Once the registry is freed, no object counts as bound.
  return gRegistry && gRegistry->FBound.contains(observer);
}

TQXCfgFileObservers& CfgFileObservers() {
  if (!gRegistry) gRegistry = std::make_unique<TQXCfgFileObservers>();
  return *gRegistry;
}

void FreeCfgFileObservers() { gRegistry.reset(); }

void StartCfgFileObserversModule() { gModule.Start(); }

void StopCfgFileObserversModule() {
  // The registry is freed only when Stop answers true.
  if (gModule.Stop()) FreeCfgFileObservers();
}

}  // namespace corvela

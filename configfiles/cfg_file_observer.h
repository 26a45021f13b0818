// Loaded configuration files follow changes made to their files from
// outside: each bound object remembers its file's last-write time, and a
// notification pass, run whenever the application chooses, reloads the
// objects whose files changed. Nothing watches the file system.
//
// Single-threaded: binding, passes and reloads all run on the main thread.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "configfiles/config_file_type.h"
#include "util/date_time.h"
#include "util/method.h"
#include "util/observers.h"

namespace corvela {

// What a changed file asks of its owner: reload itself (Sender: the sender
// of the pass).
using TCfgFileReloadEvent = TMethod<void(void* Sender)>;

// `Member` (void (void* Sender)) of `object` as a reload event.
template <auto Member, class C>
TCfgFileReloadEvent CfgFileReloadEvent(C& object) {
  return BindMethod<void(void*), Member>(object);
}

// Two last-write times within one millisecond of each other are the same.
bool SameWriteTime(TDateTime a, TDateTime b);

// The file's last-write time in local time; zero for an empty path or a
// missing file.
TDateTime CfgFileWriteTime(const std::u16string& path);

class TQXCfgFileObserver {
 public:
  // Starts unbound.
  TQXCfgFileObserver(TCfgFileReloadEvent OnReload, TQXConfigFileType CfgType);
  ~TQXCfgFileObserver();
  TQXCfgFileObserver(const TQXCfgFileObserver&) = delete;
  TQXCfgFileObserver& operator=(const TQXCfgFileObserver&) = delete;

  TQXConfigFileType CfgType() const { return FCfgType; }
  TDateTime WriteTime() const { return FWriteTime; }
  const std::u16string& FileName() const { return FFileName; }
  // Binds to `path` (empty: unbinds) and remembers its last-write time.
  // The same path again changes nothing, so the owner's own save is seen as
  // a change by the next pass and reloaded once.
  void SetFileName(const std::u16string& path);

 private:
  friend class TQXCfgFileObservers;
  // The handler registered under the bound path: reloads when the file's
  // time differs from the remembered one. Always answers true, so that the
  // other objects bound to the same file still get their turn.
  bool Check(void* Sender);
  TQXEvent CheckEvent();

  TQXConfigFileType FCfgType;
  std::u16string FFileName;
  TCfgFileReloadEvent FOnReload;
  TDateTime FWriteTime = 0;
};

// The process-wide registry of file observers, grouped by kind and within a
// kind by file path (compared exactly, case included).
class TQXCfgFileObservers {
 public:
  void Register(std::u16string_view Name, const TQXEvent& Event, TQXConfigFileType CfgType);
  // The group of the path goes with its last handler.
  void Unregister(std::u16string_view Name, const TQXEvent& Event, TQXConfigFileType CfgType);
  // Hooks run before and after every pass.
  void RegisterBeforeNotify(const TQXEvent& Event);
  void UnregisterBeforeNotify(const TQXEvent& Event);
  void RegisterAfterNotify(const TQXEvent& Event);
  void UnregisterAfterNotify(const TQXEvent& Event);

  // Marks, or clears the mark of, every path of every kind.
  void Changed();
  void Unchanged();
  // The before hook, then the marked paths of each kind in kind order (the
  // path registered last first), then the after hook. A reload that raises
  // ends the pass and reaches the caller; that file is tried again by the
  // next pass that reaches it.
  void Notify(void* Sender);
  void NotifyAll(void* Sender);

  // The paths of one kind, for marking or notifying single paths.
  TQXObservers& Observers(TQXConfigFileType CfgType);

 private:
  friend class TQXCfgFileObserver;
  void Bind(TQXCfgFileObserver& observer);
  void Unbind(TQXCfgFileObserver& observer);
  // The handler of a bound object: its check while it is still bound.
  static bool CheckIfBound(void* observer, void* Sender, void* unused);
  static bool IsBound(const TQXCfgFileObserver* observer);

  std::unique_ptr<TQXObserver> FAfterObserver;
  std::unique_ptr<TQXObserver> FBeforeObserver;
  std::array<TQXObservers, std::size(kConfigFileTypes)> FObservers;
  // A reload may free other bound objects while the pass still holds their
  // handlers; only those still bound are called.
  std::unordered_set<const TQXCfgFileObserver*> FBound;
};

// The registry, created on first use.
TQXCfgFileObservers& CfgFileObservers();
// Frees it; observers bound until then are forgotten, and their later
// unbinding does nothing.
void FreeCfgFileObservers();

// Module start-up does nothing; the shut-down frees the registry.
void StartCfgFileObserversModule();
void StopCfgFileObserversModule();

}  // namespace corvela

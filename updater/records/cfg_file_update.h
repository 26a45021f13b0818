// The update state ("CFUpdate.dat": the update in progress, the history of
// applied updates, the revision to ask from) and the update log
// ("CFUpdateDlLogs.dat", shown to the user; one log per run, 20 at most).
#pragma once

#include <cstdint>
#include <string>

#include "persistence/collection.h"
#include "persistence/custom_config.h"
#include "updater/records/cfg_file_update_list.h"
#include "util/date_time.h"

namespace corvela {

// One line of a log, stamped with its creation time.
class TQXConfigCfgFileUpdateLogEntry : public TCollectionItem {
  QX_PERSISTENT_CLASS()

 public:
  TQXConfigCfgFileUpdateLogEntry();

  TDateTime DateTime;
  std::u16string Message;
};

class TQXConfigCfgFileUpdateLogEntries : public TOwnedCollection<TQXConfigCfgFileUpdateLogEntry> {
  QX_PERSISTENT_CLASS()
};

// The log of one run: its start time and its lines.
class TQXConfigCfgFileUpdateLog : public TQXConfigCfgFileUpdateLogEntry {
  QX_PERSISTENT_CLASS()

 public:
  TQXConfigCfgFileUpdateLogEntries& Entries() { return FEntries; }

 private:
  TQXConfigCfgFileUpdateLogEntries FEntries;
};

class TQXConfigCfgFileUpdateLogs : public TOwnedCollection<TQXConfigCfgFileUpdateLog> {
  QX_PERSISTENT_CLASS()
};

class TQXConfigCfgFileUpdateLogsWrapper : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  // `defaultName`: the log file's name inside the configuration folder.
  explicit TQXConfigCfgFileUpdateLogsWrapper(std::u16string defaultName);

  std::u16string GetDefaultFileName() const override;
  std::u16string GetRootName() const override { return u"ConfigCfgFileUpdateLogs"; }

  // A new log, stamped now and last; the oldest logs go beyond 20.
  TQXConfigCfgFileUpdateLog& Add();
  void Clear() { _Logs.Clear(); }
  int Count() const { return _Logs.Count(); }
  TQXConfigCfgFileUpdateLog& Items(int index) { return _Logs.ItemAt(index); }

 private:
  std::u16string FDefaultName;
  TQXConfigCfgFileUpdateLogs _Logs;
};

// Writes one trace line when its owner is created and another when the
// owner is gone; declared first so it outlives every other member.
class TLifetimeTrace {
 public:
  TLifetimeTrace(std::u16string_view created, std::u16string destroyed);
  ~TLifetimeTrace();
  TLifetimeTrace(const TLifetimeTrace&) = delete;
  TLifetimeTrace& operator=(const TLifetimeTrace&) = delete;

 private:
  std::u16string FDestroyed;
};

class TQXConfigCfgFileUpdate : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  // `defaultLogName`: the update log's file name ("CFUpdateDlLogs.dat"),
  // or empty when the logs are not used.
  explicit TQXConfigCfgFileUpdate(std::u16string defaultLogName);

  std::u16string GetDefaultFileName() const override;
  std::u16string GetRootName() const override { return u"ConfigCfgFileUpdate"; }

  // Load, then the logs; a log file that cannot be read stops nothing.
  void LoadAll();
  // After the staged files were installed (by the application or by
  // `qxdat apply`): the active list
  // joins the history (deep unless `individual`), the next request starts
  // from the history's lowest revision, and the active list empties.
  void AfterApply(bool individual);

  TQXConfigCfgFileUpdateLogsWrapper& Logs() { return FLogs; }

 protected:
  // A revision below 0 (written by hand or by another program) reads as 0,
  // the state of an installation that has applied nothing.
  void DoAfterLoad() override;

 private:
  // First member: its lines frame the creation and destruction of all others.
  TLifetimeTrace FTrace;

 public:
  TQXConfigCfgFileUpdateList ActiveList;
  TQXConfigCfgFileUpdateList HistoryList;
  int32_t LastRevision = 0;

 private:
  TQXConfigCfgFileUpdateLogsWrapper FLogs;
};

}  // namespace corvela

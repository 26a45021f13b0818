/*
 * Describes the update log and the update state to the persistence layer through class infos that
 * are built once, and adds their behaviour. Entries are stamped when created, and the log list
 * keeps its 20 newest. The state reads its log file alongside itself, clamps a negative revision
 * after loading, and folds the active list into the history after an apply.
 */
#include "updater/records/cfg_file_update.h"

#include "persistence/data_folders.h"
#include "util/boot_trace.h"

namespace corvela {
namespace {
constexpr int kMaxLogs = 20;
}

// ---- Log lines and logs ----

const TClassInfo& TQXConfigCfgFileUpdateLogEntry::StaticClassInfo() {
  using T = TQXConfigCfgFileUpdateLogEntry;
  static const TClassInfo info(u"TQXConfigCfgFileUpdateLogEntry", nullptr, {
      corvela::DateTime(u"DateTime", &T::DateTime),
      Str(u"Message", &T::Message),
  });
  return info;
}

TQXConfigCfgFileUpdateLogEntry::TQXConfigCfgFileUpdateLogEntry() : DateTime(Now()) {}

const TClassInfo& TQXConfigCfgFileUpdateLogEntries::StaticClassInfo() {
  static const TClassInfo info(u"TQXConfigCfgFileUpdateLogEntries", nullptr, {});
  return info;
}

const TClassInfo& TQXConfigCfgFileUpdateLog::StaticClassInfo() {
  // A log is an entry too, so its info names the entry's info as its base and adds only Entries.
  static const TClassInfo info(u"TQXConfigCfgFileUpdateLog", &TQXConfigCfgFileUpdateLogEntry::StaticClassInfo(), {
      Object(u"Entries", &TQXConfigCfgFileUpdateLog::FEntries),
  });
  return info;
}

const TClassInfo& TQXConfigCfgFileUpdateLogs::StaticClassInfo() {
  static const TClassInfo info(u"TQXConfigCfgFileUpdateLogs", nullptr, {});
  return info;
}

// ---- Logs container ----

const TClassInfo& TQXConfigCfgFileUpdateLogsWrapper::StaticClassInfo() {
  static const TClassInfo info(u"TQXConfigCfgFileUpdateLogsWrapper", &TQXCustomConfig::StaticClassInfo(), {
      Object(u"_Logs", &TQXConfigCfgFileUpdateLogsWrapper::_Logs),
  });
  return info;
}

TQXConfigCfgFileUpdateLogsWrapper::TQXConfigCfgFileUpdateLogsWrapper(std::u16string defaultName)
    : FDefaultName(std::move(defaultName)) {}

std::u16string TQXConfigCfgFileUpdateLogsWrapper::GetDefaultFileName() const {
  // An empty name stays empty rather than becoming a path in the configuration folder.
  return FDefaultName.empty() ? u"" : GetConfigFilePath(FDefaultName);
}

TQXConfigCfgFileUpdateLog& TQXConfigCfgFileUpdateLogsWrapper::Add() {
  // The new log is appended before trimming: with 20 logs it makes 21, and the oldest, at index 0,
  // goes.
  TQXConfigCfgFileUpdateLog& log = _Logs.Add();
  while (_Logs.Count() > kMaxLogs) _Logs.Delete(0);
  return log;
}

// ---- Update state ----

TLifetimeTrace::TLifetimeTrace(std::u16string_view created, std::u16string destroyed)
    : FDestroyed(std::move(destroyed)) {
  WriteBootTrace(created);
}

TLifetimeTrace::~TLifetimeTrace() { WriteBootTrace(FDestroyed); }

const TClassInfo& TQXConfigCfgFileUpdate::StaticClassInfo() {
  using T = TQXConfigCfgFileUpdate;
  static const TClassInfo info(u"TQXConfigCfgFileUpdate", &TQXCustomConfig::StaticClassInfo(), {
      Object(u"ActiveList", &T::ActiveList),
      Object(u"HistoryList", &T::HistoryList),
      Int(u"LastRevision", &T::LastRevision),
  });
  return info;
}

TQXConfigCfgFileUpdate::TQXConfigCfgFileUpdate(std::u16string defaultLogName)
    : FTrace(u"TQXConfigCfgFileUpdate.Create", u"TQXConfigCfgFileUpdate.destory"), FLogs(std::move(defaultLogName)) {}

std::u16string TQXConfigCfgFileUpdate::GetDefaultFileName() const { return GetConfigFilePath(u"CFUpdate.dat"); }

void TQXConfigCfgFileUpdate::LoadAll() {
  // A failed state load passes on; only the log's errors are swallowed.
  Load();
  try {
    FLogs.Load();
  } catch (const std::exception&) {
    // A damaged log must not stop the update; what was read is kept.
  }
}

void TQXConfigCfgFileUpdate::DoAfterLoad() {
  TQXCustomConfig::DoAfterLoad();
  if (LastRevision < 0) LastRevision = 0;
}

void TQXConfigCfgFileUpdate::AfterApply(bool individual) {
  // Merging comes before reading the revision and clearing the list. After a deep merge, each
  // history entry not omitted in the active list carries the active list's highest revision, and
  // an empty history gives 0.
  HistoryList.Merge(ActiveList, !individual);
  LastRevision = HistoryList.MinRevision();
  ActiveList.Clear();
}

}  // namespace corvela

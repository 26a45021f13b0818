// The update downloader: one update run over the update state. It fetches
// the update list (or one file's entry), checks it against its checksum and
// the history, and brings the staging area in line with it: verified files
// under their names, empty "!name!" markers for deleted ones. Every step
// goes to the run's log, which is saved after each line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/proxy.h"
#include "platform/files.h"
#include "updater/cfg_file_update_http.h"
#include "updater/records/cfg_file_update.h"
#include "util/exception.h"

namespace corvela {

class ECfgFileUpdateDownloader : public Exception {
 public:
  using Exception::Exception;
};

// True for the settings files that the server keeps per language.
bool IsLangSpecificFile(std::u16string_view fileName);
// "SysConfig.dat" with code "en" is "SysConfig_en.dat"; no code, no change.
std::u16string LangSpecificFileName(std::u16string_view fileName, std::u16string_view langCode);

// Review of the list before processing; false cancels the run. The callee
// may mark entries omitted.
using TCFUDListEvent = std::function<bool(TQXConfigCfgFileUpdateList& list)>;
// A line was added to the run's log.
using TCFUDLogEvent = std::function<void()>;
// Entries processed so far and entries to process; false cancels the run.
using TCFUDProgressEvent = std::function<bool(int32_t current, int32_t total)>;

class TCfgFileUpdateDownloader {
 public:
  // Borrows the update state, which must outlive the downloader.
  explicit TCfgFileUpdateDownloader(TQXConfigCfgFileUpdate& config);
  virtual ~TCfgFileUpdateDownloader();
  TCfgFileUpdateDownloader(const TCfgFileUpdateDownloader&) = delete;
  TCfgFileUpdateDownloader& operator=(const TCfgFileUpdateDownloader&) = delete;

  // Sent with the list request when set.
  std::u16string LangCode;
  std::u16string VolCode;
  int32_t BuildNum = 0;

  TCFUDListEvent OnList;
  TCFUDLogEvent OnLog;
  TCFUDProgressEvent OnProgress;

  // The proxy for every request of the run (none for null).
  void ApplyProxy(const TProxyItem* proxy);

  // One run: the full run when `individualFile` is empty, else the run for
  // that file of kind `individualType`. A cancel is logged and returns
  // normally; any other error is logged and raised unchanged. The log is
  // complete on disk however the run ends.
  void Execute(std::u16string_view individualFile, TQXConfigFileType individualType);

  std::u16string ListRequestURL(int32_t revision) const;
  std::u16string InfoRequestURL(std::u16string_view relativeFile) const;
  std::u16string FileRequestURL(const TQXConfigCfgFileUpdateEntry& entry) const;

  // The body of the answer, whatever its status; empty when the request
  // failed or the answer held more than `limit` bytes, sent or inflated.
  std::string RequestData(std::u16string_view url, size_t limit);
  // The bodies of the three requests; a 404 raises ECfgFileUpdateDownloader.
  std::string FetchListData(int32_t revision);
  std::string FetchInfoData(std::u16string_view relativeFile);
  std::string FetchFileData(const TQXConfigCfgFileUpdateEntry& entry);

 protected:
  // Makes the HTTP wrapper on first use; a subclass may supply another.
  virtual std::unique_ptr<TCfgFileUpdateHttp> CreateHttp();
  TCfgFileUpdateHttp& Http();

  TQXConfigCfgFileUpdate& FConfig;

 private:
  // ---- Logging and control ----
  void RunLogged(std::u16string_view individualFile, TQXConfigFileType individualType);
  // Logs the error (none for errors outside the hierarchy) and saves the log.
  void RecordFailure(const Exception* error) noexcept;
  void Log(const std::u16string& text);
  void SaveState() { FConfig.Save(); }
  void SaveLogs();
  [[noreturn]] void Cancel() { throw EUserCanceled(); }
  void LogUpdatesFound();
  bool HasPendingList() const { return !FConfig.ActiveList.IsEmpty(); }

  // ---- Lists ----
  void RunAll();
  bool FetchAndCompareList(int32_t revision);
  void RunIndividual(std::u16string_view individualFile, TQXConfigFileType individualType);
  bool FetchAndCheckInfo(const std::u16string& relativeFile);
  // Parses a fetched list into the active list, fetching once more when it
  // fails its checksum.
  void ParseListWithRetry(const std::function<std::string()>& fetch);
  bool LocalCopyMatches(uint32_t hash, const std::u16string& installed);

  // ---- Staging ----
  void RunAllKinds();
  void ProcessKind(TQXConfigFileType kind);
  void PrepareIndividualEntry(TQXConfigCfgFileUpdateEntry& entry);
  void ProcessEntry(TQXConfigCfgFileUpdateEntry& entry);
  void ProcessDeletedEntry(const TQXConfigCfgFileUpdateEntry& entry, const std::u16string& target);
  void ProcessPresentEntry(const TQXConfigCfgFileUpdateEntry& entry, const std::u16string& target);
  // Runs `process` with the staged writes gathered into one batch, which is
  // committed when it ends, also by an error, so that what was downloaded
  // stays staged for the next run.
  void InStagingBatch(const std::function<void()>& process);
  void WriteStagedFile(const std::u16string& path, const std::string& data);
  void DeleteStagedFile(const std::u16string& path);
  // The path of `fileName` in the current kind's staging folder; raises
  // when the name would lead out of it.
  std::u16string StagingPath(const std::u16string& fileName) const;
  std::string FetchOrNotFound(std::u16string_view url, std::u16string_view what, size_t limit);

  std::unique_ptr<TCfgFileUpdateHttp> FHttp;
  std::unique_ptr<platform::TReplaceBatch> FStagingBatch;
  TQXConfigFileType FCurrCfgType = TQXConfigFileType::cftUnknown;
  std::u16string FCurrPathRel;
  TQXConfigCfgFileUpdateLogEntries* FLogEntries = nullptr;
  int32_t FProgress = 0;
  static constexpr std::chrono::milliseconds kLogSaveInterval{200};
  std::chrono::steady_clock::time_point FLastLogSave;
};

}  // namespace corvela

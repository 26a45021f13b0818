// The update downloader.
//
//   Names and URLs of requests
//   Run, log and control
//   Lists: full run, single-file run
//   Staging: kinds and entries
#include "updater/cfg_file_update_downloader.h"

#include "net/url.h"
#include "persistence/file_errors.h"
#include "persistence/file_ops.h"
#include "persistence/storage.h"
#include "platform/files.h"
#include "updater/records/staging_root.h"
#include "updater/records/update_hash.h"
#include "updater/update_endpoint.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/translate.h"

namespace corvela {
namespace {

constexpr int kNotFound = 404;

// The name of the update list in messages, in the user's language like them.
std::u16string InfoFile() { return Translate(u"Info file"); }

std::u16string Decimal(int64_t value) { return Format(u"%d", {value}); }

std::u16string Message(std::u16string_view format, std::u16string_view name) {
  return Format(Translate(format), {name});
}

std::u16string ChecksumError(std::u16string_view name) { return Message(u"%s checksum error", name); }

bool DataMatchesEntry(std::string_view data, const TQXConfigCfgFileUpdateEntry& entry) {
  return CfgFileUpdateHash(data) == entry.Hash;
}

// Reads a staged copy only when it is a regular file of the user's own:
// anything else is refused unread, so that the run replaces it (a link is
// never followed, a FIFO never blocks).
platform::TReadStatus ReadStagedFile(const std::u16string& path, std::string& data) {
  // Only an outright read failure raises. A missing file, or one refused as not a plain file of
  // the user's own, comes back as a status so that the caller can replace it.
  const platform::TReadStatus status = platform::ReadOwnFile(path, data);
  if (status == platform::TReadStatus::rsFailed) throw CreateLoadFileError(path);
  return status;
}

}  // namespace


// Matched case-insensitively against a fixed set of four names.
bool IsLangSpecificFile(std::u16string_view fileName) {
  for (std::u16string_view name : {u"SysConfig.dat", u"FieldDefsTrans.dat", u"ConfigsTrans.dat", u"ZWWebSyncSys.dat"})
    if (SameText(fileName, name)) return true;
  return false;
}

std::u16string LangSpecificFileName(std::u16string_view fileName, std::u16string_view langCode) {
  if (langCode.empty()) return std::u16string(fileName);
  // Only the text from the last dot on is the extension, and any folder part up to the last slash
  // or backslash is dropped. For example, "Data\SysConfig.dat" with "en" gives "SysConfig_en.dat",
  // and a name without a dot gets "_" and the code at its end.
  const size_t dot = fileName.rfind(u'.');
  const std::u16string_view extension = dot == std::u16string_view::npos ? u"" : fileName.substr(dot);
  const std::u16string_view stem = fileName.substr(0, fileName.size() - extension.size());
  std::u16string name(stem.substr(stem.find_last_of(u"\\/") + 1));
  return name.append(u"_").append(langCode).append(extension);
}

TCfgFileUpdateDownloader::TCfgFileUpdateDownloader(TQXConfigCfgFileUpdate& config) : FConfig(config) {}

TCfgFileUpdateDownloader::~TCfgFileUpdateDownloader() = default;

std::unique_ptr<TCfgFileUpdateHttp> TCfgFileUpdateDownloader::CreateHttp() {
  return std::make_unique<TCfgFileUpdateHttp>();
}

// Created on first use rather than in the constructor, so that a subclass's CreateHttp override is
// the one called.
TCfgFileUpdateHttp& TCfgFileUpdateDownloader::Http() {
  if (!FHttp) FHttp = CreateHttp();
  return *FHttp;
}

std::u16string TCfgFileUpdateDownloader::ListRequestURL(int32_t revision) const {
  // Revision 7, for example, gives the base URL, the CGI path and "lastrevision=7".
  std::u16string url = UpdateBaseURL() + UpdateCGIPath() + u"lastrevision=" + Decimal(revision);
  // Encoded, so that a blank, "&" or "#" in a code can neither break the URL
  // nor add parameters; the plain codes of real installations pass unchanged.
  if (!LangCode.empty()) url.append(u"&lang=").append(EncodeURLParam(LangCode));
  if (!VolCode.empty()) url.append(u"&vol=").append(EncodeURLParam(VolCode));
  // A build number of 0 or less is not sent.
  if (BuildNum > 0) url.append(u"&build=").append(Decimal(BuildNum));
  return url;
}

std::u16string TCfgFileUpdateDownloader::InfoRequestURL(std::u16string_view relativeFile) const {
  return UpdateBaseURL() + UpdateCGIPath() + u"filename=" + EncodeURLParam(relativeFile);
}

std::u16string TCfgFileUpdateDownloader::FileRequestURL(const TQXConfigCfgFileUpdateEntry& entry) const {
  // Language-specific files are requested under their variant name; with no LangCode the name
  // stays as it is.
  const std::u16string name =
      IsLangSpecificFile(entry.FileName()) ? LangSpecificFileName(entry.FileName(), LangCode) : entry.FileName();
  // The name is encoded before backslashes become URL slashes. Path "Styles\" and name "APA.qxs"
  // at revision 3 give the base URL plus "Styles/APA.qxs.r3", the form the server's file request
  // parses.
  const std::u16string relative = StringReplace(entry.Path() + EncodeURLParam(name), u"\\", u"/");
  return UpdateBaseURL() + relative + u".r" + Decimal(entry.Revision);
}

std::string TCfgFileUpdateDownloader::RequestData(std::u16string_view url, size_t limit) {
  // Result reads from the same wrapper that ran Get, so the two calls must stay in this order on
  // one Http instance.
  Http().Get(url, limit);
  return Http().Result();
}

std::string TCfgFileUpdateDownloader::FetchOrNotFound(std::u16string_view url, std::u16string_view what,
                                                      size_t limit) {
  std::string body = RequestData(url, limit);
  // Only 404 is singled out; any other status returns its body, which the callers then check.
  if (Http().StatusCode() == kNotFound)
    throw ECfgFileUpdateDownloader(Format(Translate(u"%s not found on server"), {what}));
  return body;
}

std::string TCfgFileUpdateDownloader::FetchListData(int32_t revision) {
  return FetchOrNotFound(ListRequestURL(revision), InfoFile(), kListAnswerLimit);
}

std::string TCfgFileUpdateDownloader::FetchInfoData(std::u16string_view relativeFile) {
  return FetchOrNotFound(InfoRequestURL(relativeFile), InfoFile(), kListAnswerLimit);
}

std::string TCfgFileUpdateDownloader::FetchFileData(const TQXConfigCfgFileUpdateEntry& entry) {
  return FetchOrNotFound(FileRequestURL(entry), entry.FileName(), kFileAnswerLimit);
}

// ---- Run, log and control ----

void TCfgFileUpdateDownloader::ApplyProxy(const TProxyItem* proxy) { Http().SetProxy(proxy); }

void TCfgFileUpdateDownloader::Execute(std::u16string_view individualFile, TQXConfigFileType individualType) {
  FProgress = 0;
  // Each run adds a new log to the state's log list, and Log writes through this pointer for the
  // whole run.
  FLogEntries = &FConfig.Logs().Add().Entries();
  try {
    RunLogged(individualFile, individualType);
  } catch (const Exception& error) {
    // An error outside the Exception hierarchy is recorded without a message, with only the log
    // saved; both kinds are rethrown unchanged.
    RecordFailure(&error);
    throw;
  } catch (...) {
    RecordFailure(nullptr);
    throw;
  }
}

void TCfgFileUpdateDownloader::RunLogged(std::u16string_view individualFile, TQXConfigFileType individualType) {
  try {
    // This first save puts the new, still empty log on disk before any network step.
    SaveLogs();
    // The list stays marked unfinished unless the run reaches the end, so a run ended by an error
    // or a cancel leaves it unfinished in any state saved meanwhile.
    FConfig.ActiveList.SetFinished(false);
    if (individualFile.empty()) RunAll();
    else RunIndividual(individualFile, individualType);
    FConfig.ActiveList.SetFinished(true);
    SaveState();
  } catch (const EUserCanceled&) {
    Log(Translate(u"User aborted"));
  }
  SaveLogs();
}

// The error that ended the run is the one to report: a second one while
// logging it (a throwing hook, a full disk, no memory) must not replace it.
void TCfgFileUpdateDownloader::RecordFailure(const Exception* error) noexcept {
  // Each step has its own guard, so a failure while logging the message still lets the log be
  // saved.
  try {
    if (error) Log(error->Message());
  } catch (...) {
  }
  try {
    SaveLogs();
  } catch (...) {
  }
}

// Each save rewrites the whole log file, which made a run quadratic in its
// number of lines; lines that follow each other quickly are saved together
// instead, so the file is at most kLogSaveInterval behind the run and
// complete when the run ends, however it ends.
void TCfgFileUpdateDownloader::Log(const std::u16string& text) {
  FLogEntries->Add().Message = text;
  // Lines that come quickly after a save are only saved once kLogSaveInterval has passed since
  // that save; the last ones reach disk through the SaveLogs at the end of RunLogged or in
  // RecordFailure.
  if (std::chrono::steady_clock::now() - FLastLogSave >= kLogSaveInterval) SaveLogs();
  if (OnLog) OnLog();
}

void TCfgFileUpdateDownloader::SaveLogs() {
  FConfig.Logs().Save();
  FLastLogSave = std::chrono::steady_clock::now();
}

void TCfgFileUpdateDownloader::LogUpdatesFound() {
  Log(Format(Translate(u"%d updated config files found, latest revision: %d"),
             {FConfig.ActiveList.ValidCount(), FConfig.ActiveList.NewRevision()}));
}

// ---- Lists ----

void TCfgFileUpdateDownloader::RunAll() {
  // A last revision of 0 makes the full run end without fetching any list.
  if (FConfig.LastRevision == 0) return;
  if (FetchAndCompareList(FConfig.LastRevision)) RunAllKinds();
}

void TCfgFileUpdateDownloader::ParseListWithRetry(const std::function<std::string()>& fetch) {
  // The fetch is repeated in full for the retry, so there are at most two downloads, and a second
  // checksum failure ends the run.
  if (FConfig.ActiveList.Parse(fetch())) return;
  Log(Message(u"%s, retry...", ChecksumError(InfoFile())));
  if (!FConfig.ActiveList.Parse(fetch())) throw ECfgFileUpdateDownloader(ChecksumError(InfoFile()));
}

bool TCfgFileUpdateDownloader::FetchAndCompareList(int32_t revision) {
  TQXConfigCfgFileUpdateList& active = FConfig.ActiveList;
  // A non-empty active list from before is reused instead of fetching a new one.
  if (HasPendingList()) {
    Log(Message(u"%s skipped", InfoFile()));
  } else {
    ParseListWithRetry([&] { return FetchListData(revision); });
    Log(Message(u"%s downloaded", InfoFile()));
  }
  const bool found = !active.IsEmpty();
  if (found) {
    // The history list is applied through Exclude before the count is logged and the list is
    // reviewed.
    active.Exclude(FConfig.HistoryList);
    LogUpdatesFound();
  } else {
    Log(Translate(u"No updates found, all your config files are up to date"));
  }
  // Saved before the review, so the fetched list is kept even when the user cancels.
  SaveState();
  if (OnList) {
    const int32_t before = active.ValidCount();
    // Cancel throws, so when the review rejects the run or leaves no valid entries, the omitted
    // count below is never logged.
    if (!OnList(active) || active.ValidCount() <= 0) Cancel();
    if (active.ValidCount() != before)
      Log(Format(Translate(u"%d of them omitted by user"), {before - active.ValidCount()}));
  }
  return found;
}

void TCfgFileUpdateDownloader::RunIndividual(std::u16string_view individualFile, TQXConfigFileType individualType) {
  FCurrCfgType = individualType;
  const std::u16string relativeFile = CfgFileTypeRelPath(individualType) + std::u16string(individualFile);
  if (FetchAndCheckInfo(relativeFile)) PrepareIndividualEntry(FConfig.ActiveList.Entries(FCurrCfgType).ItemAt(0));
}

bool TCfgFileUpdateDownloader::FetchAndCheckInfo(const std::u16string& relativeFile) {
  TQXConfigCfgFileUpdateList& active = FConfig.ActiveList;
  // Without a backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole string becomes
  // the file name.
  const std::u16string fileName = relativeFile.substr(relativeFile.rfind(u'\\') + 1);
  ParseListWithRetry([&] { return FetchInfoData(relativeFile); });
  Log(Message(u"%s downloaded", InfoFile()));
  // An info answer must hold exactly one valid entry, and it must be of the requested kind; no
  // entry at all means the server lacks the file.
  if (active.ValidCount() == 0) throw ECfgFileUpdateDownloader(Message(u"%s not found on server", fileName));
  TQXConfigCfgFileUpdateEntries& entries = active.Entries(FCurrCfgType);
  if (active.ValidCount() != 1 || entries.ValidCount() != 1)
    throw ECfgFileUpdateDownloader(Message(u"Illegal %s", InfoFile()));

  const TQXConfigCfgFileUpdateEntry& entry = entries.ItemAt(0);
  const std::u16string installed = InstalledFolder(FCurrCfgType) + fileName;
  bool needed;
  // A deletion is needed only while the installed file exists.
  if (entry.Deleted) {
    needed = FileExists(installed);
  } else {
    TQXConfigCfgFileUpdateEntries& history = FConfig.HistoryList.Entries(FCurrCfgType);
    const int applied = history.IndexOf(entry.FileName());
    // A present file is needed when the history holds it at another revision or hash, or when the
    // installed copy differs. For example, a history entry at revision 3 with the list at 4 always
    // downloads.
    needed = (applied >= 0 && (history.ItemAt(applied).Revision != entry.Revision ||
                               history.ItemAt(applied).Hash != entry.Hash)) ||
             !LocalCopyMatches(entry.Hash, installed);
  }
  if (needed) LogUpdatesFound();
  else Log(Message(u"%s skipped", entry.FileName()));
  SaveState();
  if (OnList && !OnList(active)) Cancel();
  return needed;
}

bool TCfgFileUpdateDownloader::LocalCopyMatches(uint32_t hash, const std::u16string& installed) {
  std::string content;
  // An installed file that cannot be read counts as not matching.
  return ReadDataFile(installed, content, true) && CfgFileUpdateHash(content) == hash;
}

// ---- Staging ----

void TCfgFileUpdateDownloader::RunAllKinds() {
  PrepareStagingRoot();
  // Kinds are processed in kConfigFileTypes order, each in its own staging folder and batch.
  for (TQXConfigFileType kind : kConfigFileTypes) ProcessKind(kind);
}

void TCfgFileUpdateDownloader::ProcessKind(TQXConfigFileType kind) {
  FCurrCfgType = kind;
  FCurrPathRel = StagingFolder(kind);
  PrepareStagingFolder(FCurrPathRel);
  TQXConfigCfgFileUpdateEntries& entries = FConfig.ActiveList.Entries(kind);
  // The count is taken once, before the batch runs its entries.
  const int count = entries.Count();
  InStagingBatch([&] {
    for (int i = 0; i < count; ++i) ProcessEntry(entries.ItemAt(i));
  });
}

void TCfgFileUpdateDownloader::PrepareIndividualEntry(TQXConfigCfgFileUpdateEntry& entry) {
  PrepareStagingRoot();
  FCurrPathRel = StagingFolder(FCurrCfgType);
  PrepareStagingFolder(FCurrPathRel);
  InStagingBatch([&] { ProcessEntry(entry); });
}

void TCfgFileUpdateDownloader::InStagingBatch(const std::function<void()>& process) {
  FStagingBatch = MakeStagingBatch();
  try {
    process();
  } catch (...) {
    // The error that ended the run is the one to report.
    FStagingBatch->Commit();
    FStagingBatch.reset();
    throw;
  }
  const bool committed = FStagingBatch->Commit();
  // The failed path is taken before the batch is released.
  const std::u16string failed = FStagingBatch->FailedPath();
  FStagingBatch.reset();
  if (!committed) throw CreateSaveFileError(failed);
}

void TCfgFileUpdateDownloader::WriteStagedFile(const std::u16string& path, const std::string& data) {
  // An entry that Add refuses raises at once with its path; failures reported by Commit are raised
  // in InStagingBatch.
  if (!FStagingBatch->Add(path, data)) throw CreateSaveFileError(path);
}

// A copy waiting in the batch goes too, as it would have gone from the disk.
void TCfgFileUpdateDownloader::DeleteStagedFile(const std::u16string& path) {
  FStagingBatch->Discard(path);
  // A missing entry is not an error; anything present, of any kind, must be deleted or the run
  // fails.
  if (platform::EntryKind(path) != platform::TEntryKind::ekMissing && !DeleteFile(path))
    throw CreateDeleteFileError(path);
}

std::u16string TCfgFileUpdateDownloader::StagingPath(const std::u16string& fileName) const {
  // The list parser refuses such names; a state file edited by hand may
  // still hold one, and the run must never touch a file outside the area.
  if (!IsPlainFileName(fileName) || StagingRoot().empty() || !FCurrPathRel.starts_with(StagingRoot()))
    throw ECfgFileUpdateDownloader(Message(u"Illegal %s", fileName));
  return FCurrPathRel + fileName;
}

void TCfgFileUpdateDownloader::ProcessEntry(TQXConfigCfgFileUpdateEntry& entry) {
  // Every entry, omitted ones included, advances the progress count.
  if (entry.Omitted()) {
    Log(Message(u"%s omitted", entry.FileName()));
  } else if (entry.Deleted) {
    ProcessDeletedEntry(entry, StagingPath(entry.FileName()));
  } else {
    ProcessPresentEntry(entry, StagingPath(entry.FileName()));
  }
  ++FProgress;
  // A false from OnProgress cancels the run only after the current entry is done.
  if (OnProgress && !OnProgress(FProgress, FConfig.ActiveList.ValidCount())) Cancel();
}

void TCfgFileUpdateDownloader::ProcessDeletedEntry(const TQXConfigCfgFileUpdateEntry& entry,
                                                   const std::u16string& target) {
  DeleteStagedFile(target);
  Log(Message(u"%s deleted", entry.FileName()));
  // The marker name goes through the same StagingPath checks as the file's own name.
  const std::u16string marker = StagingPath(DeletionMarkerName(entry.FileName()));
  // Anything but a marker file of the user's own is replaced by one.
  if (platform::EntryKind(marker) != platform::TEntryKind::ekOwnFile) WriteStagedFile(marker, "");
}

void TCfgFileUpdateDownloader::ProcessPresentEntry(const TQXConfigCfgFileUpdateEntry& entry,
                                                   const std::u16string& target) {
  std::string staged;
  const platform::TReadStatus status = ReadStagedFile(target, staged);
  // A staged copy whose hash already matches is kept, so a repeated run does not download it
  // again.
  if (status == platform::TReadStatus::rsRead && DataMatchesEntry(staged, entry)) {
    Log(Message(u"%s skipped", entry.FileName()));
    return;
  }
  // Anything present but unusable, whether a mismatching copy or an entry ReadOwnFile refused, is
  // removed before the download, so a failed download leaves no stale copy behind.
  if (status != platform::TReadStatus::rsMissing) DeleteStagedFile(target);
  std::string data = FetchFileData(entry);
  // As with the list, a checksum mismatch gets exactly one more download before the run fails.
  if (!DataMatchesEntry(data, entry)) {
    Log(Message(u"%s, retry...", ChecksumError(entry.FileName())));
    data = FetchFileData(entry);
    if (!DataMatchesEntry(data, entry)) throw ECfgFileUpdateDownloader(ChecksumError(entry.FileName()));
  }
  Log(Message(u"%s downloaded", entry.FileName()));
  WriteStagedFile(target, data);
}

}  // namespace corvela

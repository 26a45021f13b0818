// Taking a finished update run over.
//
//   Names and paths
//   System settings
//   The apply: check, install and remove, clear the staging area, record
#include "updater/staged_apply.h"

#include <memory>
#include <optional>

#include "configfiles/cfg_file_info.h"
#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/config_list_of_kind.h"
#include "persistence/file_errors.h"
#include "persistence/file_ops.h"
#include "persistence/storage.h"
#include "persistence/xml_document.h"
#include "platform/files.h"
#include "settings/config_sys.h"
#include "updater/records/staging_root.h"
#include "updater/records/update_hash.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

constexpr char16_t kSysConfig[] = u"SysConfig.dat";

std::u16string Message(std::u16string_view format, std::u16string_view name) {
  return Format(Translate(format), {name});
}

// The files of the configuration folder that only this installation writes.
bool IsInstallationOwnFile(std::u16string_view fileName) {
  for (std::u16string_view name :
       {u"CFUpdate.dat", u"CFUpdateDlLogs.dat", u"UserConfig.dat", u"Proxy.dat", u"CFUpdate.dat.bak",
        u"CFUpdateDlLogs.dat.bak", u"UserConfig.dat.bak", u"Proxy.dat.bak", u"CfgUpdate.lock"})
    if (SameText(fileName, name)) return true;
  return false;
}

// Where the application reads a file of a kind.
std::u16string InstalledPath(TQXConfigFileType kind, const std::u16string& fileName) {
  return InstalledFolder(kind) + fileName;
}

bool IsConfigFile(TQXConfigFileType kind, std::u16string_view fileName, std::u16string_view name) {
  return kind == TQXConfigFileType::cftUnknown && SameText(fileName, name);
}

// Omitted entries were never staged; they stay for AfterApply to settle.
bool IsApplied(TQXConfigFileType kind, const TQXConfigCfgFileUpdateEntry& entry) {
  return !entry.Omitted() && !(kind == TQXConfigFileType::cftUnknown && IsInstallationOwnFile(entry.FileName()));
}

// The protocol path with "/" on every platform, as the output shows it.
std::u16string RelativeFile(TQXConfigFileType kind, const std::u16string& fileName) {
  return StringReplace(CfgFileTypeRelPath(kind), u"\\", u"/") + fileName;
}

// The list parser refuses names that lead out of a folder; a state file
// edited by hand may still hold one.
const std::u16string& CheckedName(const TQXConfigCfgFileUpdateEntry& entry) {
  if (!IsPlainFileName(entry.FileName())) throw EStagedApply(Message(u"Illegal %s", entry.FileName()));
  return entry.FileName();
}

std::u16string StagedPath(TQXConfigFileType kind, const std::u16string& fileName) {
  return StagingFolder(kind) + fileName;
}

bool IsMissing(const std::u16string& path) { return platform::EntryKind(path) == platform::TEntryKind::ekMissing; }

void RemoveIfPresent(const std::u16string& path) {
  if (!IsMissing(path) && !DeleteFile(path)) throw CreateDeleteFileError(path);
}

// ---- System settings ----

// The installed system settings, or defaults when they cannot be read.
std::unique_ptr<TQXConfigSys> InstalledSettings(const std::u16string& path) {
  auto settings = std::make_unique<TQXConfigSys>();
  try {
    settings->LoadFromFile(path);
  } catch (const Exception&) {
    // Nothing to carry over from a damaged file.
  }
  return settings;
}

// The staged system settings; raises when the bytes hold none.
std::unique_ptr<TQXConfigSys> StagedSettings(const std::string& staged) {
  auto settings = std::make_unique<TQXConfigSys>();
  auto document = CreateXmlDocument(settings->GetRootName());
  if (!XmlFromText(*document, Utf8ToWide(staged))) throw EStagedApply(Message(u"Illegal %s", kSysConfig));
  settings->LoadFromXmlNode(DocumentRoot(*document));
  return settings;
}

// The staged bytes, unless they name no update server or CGI program: the
// installed ones then stay, or the installation could no longer update.
void InstallSystemSettings(const std::u16string& path, const std::string& staged) {
  const std::unique_ptr<TQXConfigSys> settings = StagedSettings(staged);
  const std::unique_ptr<TQXConfigSys> installed = InstalledSettings(path);
  bool carried = false;
  for (auto field : {&TQXConfigSys::URLCfgFileUpdate, &TQXConfigSys::URLCfgFileUpdateCGI}) {
    if (!((*settings).*field).empty() || ((*installed).*field).empty()) continue;
    (*settings).*field = (*installed).*field;
    carried = true;
  }
  if (!carried) {
    if (!WriteDataFile(path, staged, true)) throw CreateSaveFileError(path);
    return;
  }
  settings->SaveToFile(path);
  if (!settings->SaveSuccess()) throw CreateSaveFileError(path);
}

// An installed copy with values carried over differs from the staged bytes,
// so with the staged copy gone it can only be checked for what the carrying
// guarantees.
bool NamesUpdateServer(const std::u16string& path) {
  const std::unique_ptr<TQXConfigSys> installed = InstalledSettings(path);
  return installed->LoadSuccess() && !installed->URLCfgFileUpdate.empty() && !installed->URLCfgFileUpdateCGI.empty();
}

// ---- The apply ----

class TStagedApply {
 public:
  TStagedApply(TQXConfigCfgFileUpdate& state, const TAppliedChangeEvent& onChange)
      : FState(state), FOnChange(onChange) {}

  void Run() {
    PrepareStagingRoot();
    // Every entry is checked before the first change, so that a staged copy
    // that fails its checksum leaves the installation as it was.
    ForEachApplied([&](TQXConfigFileType kind, const TQXConfigCfgFileUpdateEntry& entry) { Check(kind, entry); });
    for (TQXConfigFileType kind : kConfigFileTypes) {
      if (!ApplyKind(kind)) continue;
      if (kind != TQXConfigFileType::cftUnknown) RefreshSystemListing(kind);
    }
    ClearStagingArea();
    FState.AfterApply(false);
    FState.Save();
    if (!FState.SaveSuccess()) throw CreateSaveFileError(FState.GetDefaultFileName());
  }

 private:
  template <class Visit>
  void ForEachApplied(Visit visit) {
    for (TQXConfigFileType kind : kConfigFileTypes) {
      const TQXConfigCfgFileUpdateEntries& entries = FState.ActiveList.Entries(kind);
      for (int i = 0; i < entries.Count(); ++i)
        if (IsApplied(kind, entries.ItemAt(i))) visit(kind, entries.ItemAt(i));
    }
  }

  // The staged copy, checked against the entry; nothing when it is gone.
  static std::optional<std::string> StagedCopy(TQXConfigFileType kind, const TQXConfigCfgFileUpdateEntry& entry) {
    const std::u16string path = StagedPath(kind, CheckedName(entry));
    std::string data;
    switch (platform::ReadOwnFile(path, data)) {
      case platform::TReadStatus::rsRead:
        if (CfgFileUpdateHash(data) != entry.Hash) throw EStagedApply(Message(u"%s checksum error", entry.FileName()));
        return data;
      case platform::TReadStatus::rsMissing:
        return std::nullopt;
      case platform::TReadStatus::rsRefused:
      case platform::TReadStatus::rsFailed:
        break;
    }
    throw CreateLoadFileError(path);
  }

  // A present file whose staged copy is gone was installed by an apply that
  // ended before it was recorded; its installed copy must show it.
  static void Check(TQXConfigFileType kind, const TQXConfigCfgFileUpdateEntry& entry) {
    const std::u16string path = InstalledPath(kind, CheckedName(entry));
    if (entry.Deleted) return;
    const bool isSysConfig = IsConfigFile(kind, entry.FileName(), kSysConfig);
    if (const std::optional<std::string> staged = StagedCopy(kind, entry)) {
      if (isSysConfig) StagedSettings(*staged);
      return;
    }
    std::string content;
    if (ReadDataFile(path, content, true) && CfgFileUpdateHash(content) == entry.Hash) return;
    if (isSysConfig && NamesUpdateServer(path)) return;
    throw EStagedApply(Message(u"%s not found in the staging area", RelativeFile(kind, entry.FileName())));
  }

  // True when the kind has files to apply.
  bool ApplyKind(TQXConfigFileType kind) {
    bool any = false;
    const TQXConfigCfgFileUpdateEntries& entries = FState.ActiveList.Entries(kind);
    for (int i = 0; i < entries.Count(); ++i) {
      const TQXConfigCfgFileUpdateEntry& entry = entries.ItemAt(i);
      if (!IsApplied(kind, entry)) continue;
      any = true;
      if (entry.Deleted)
        Remove(kind, entry);
      else
        Install(kind, entry);
    }
    return any;
  }

  void Install(TQXConfigFileType kind, const TQXConfigCfgFileUpdateEntry& entry) {
    const std::optional<std::string> staged = StagedCopy(kind, entry);
    if (!staged) return;
    const std::u16string path = InstalledPath(kind, entry.FileName());
    const std::u16string folder = ExtractFilePath(path);
    if (!ForceDirectories(folder)) throw CreateCreateDirError(folder);
    if (IsConfigFile(kind, entry.FileName(), kSysConfig))
      InstallSystemSettings(path, *staged);
    else if (!WriteDataFile(path, *staged, true))
      throw CreateSaveFileError(path);
    Report(TAppliedChange::acInstalled, kind, entry);
  }

  void Remove(TQXConfigFileType kind, const TQXConfigCfgFileUpdateEntry& entry) {
    const std::u16string path = InstalledPath(kind, CheckedName(entry));
    if (IsMissing(path)) return;
    if (!DeleteFile(path)) throw CreateDeleteFileError(path);
    Report(TAppliedChange::acRemoved, kind, entry);
  }

  void Report(TAppliedChange change, TQXConfigFileType kind, const TQXConfigCfgFileUpdateEntry& entry) const {
    if (FOnChange) FOnChange(change, RelativeFile(kind, entry.FileName()));
  }

  // The staged copies and markers of every entry that is not omitted,
  // also of the files this installation keeps for itself.
  void ClearStagingArea() {
    for (TQXConfigFileType kind : kConfigFileTypes) {
      const TQXConfigCfgFileUpdateEntries& entries = FState.ActiveList.Entries(kind);
      for (int i = 0; i < entries.Count(); ++i) {
        const TQXConfigCfgFileUpdateEntry& entry = entries.ItemAt(i);
        if (entry.Omitted()) continue;
        RemoveIfPresent(StagedPath(kind, CheckedName(entry)));
        RemoveIfPresent(StagedPath(kind, DeletionMarkerName(entry.FileName())));
      }
    }
  }

  TQXConfigCfgFileUpdate& FState;
  const TAppliedChangeEvent& FOnChange;
};

}  // namespace

void RefreshSystemListing(TQXConfigFileType kind) { MakeConfigList(kind, false)->RefreshCache(); }

bool ApplyStagedFiles(TQXConfigCfgFileUpdate& state, const TAppliedChangeEvent& onChange) {
  if (state.ActiveList.IsEmpty()) return false;
  if (!state.ActiveList.Finished())
    throw EStagedApply(Translate(u"The update run has not finished; run CfgUpdater again before applying"));
  TStagedApply(state, onChange).Run();
  return true;
}

}  // namespace corvela

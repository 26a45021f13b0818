// Update lists: which configuration files changed on the server, per kind,
// with their revision, deletion flag and checksum. The same list type holds
// the update in progress and the history of applied updates.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "configfiles/config_file_type.h"
#include "persistence/collection.h"
#include "persistence/custom_config.h"
#include "updater/records/entry_name_index.h"
#include "util/hash_map.h"

namespace corvela {

class TQXConfigCfgFileUpdateEntries;
class TQXConfigCfgFileUpdateList;

// One file of a list.
class TQXConfigCfgFileUpdateEntry : public TCollectionItem {
  QX_PERSISTENT_CLASS()

 public:
  // The collection holding the entry; null for a free entry being parsed.
  TQXConfigCfgFileUpdateEntries* Owner() const;

  const std::u16string& FileName() const { return FFileName; }
  // A change of letter case alone is ignored.
  void SetFileName(std::u16string fileName);
  bool Omitted() const { return FOmitted; }
  // Keeps the list's count of entries that are not omitted.
  void SetOmitted(bool omitted);

  // Copies every value; the list's books follow.
  void Assign(const TQXConfigCfgFileUpdateEntry& source);

  // Reads one UTF-8 line of an update-list body (`"Folder\name.ext", ,rev,hash`)
  // into Deleted, Revision, Hash and FileName (the name after the folder);
  // `folder` gets the folder's bytes with their backslash, for the caller to
  // look up and store. False for a line that breaks a rule.
  bool ParseLine(std::string_view line, std::string_view& folder);

  // Server folder with its trailing backslash ("Styles\\").
  const std::u16string& Path() const { return FPath ? *FPath : NoPath(); }
  void SetPath(std::u16string path);
  // Entries of one folder share its text: lists hold many thousand entries
  // of a handful of folders.
  void SetSharedPath(std::shared_ptr<const std::u16string> path) { FPath = std::move(path); }

  bool Deleted = false;
  uint32_t Hash = 0;
  int32_t Revision = 0;

 private:
  // True, with the name index told, when `fileName` is another name than
  // FileName.
  bool RenameTo(std::u16string_view fileName);

  std::u16string FFileName;
  // The folder of a new entry, which has none.
  static const std::u16string& NoPath();

  std::shared_ptr<const std::u16string> FPath;  // null for none
  bool FOmitted = false;
};

// The entries of one kind, with an index by name that is built on the first
// lookup, follows added entries and is rebuilt after any other change.
class TQXConfigCfgFileUpdateEntries : public TOwnedCollection<TQXConfigCfgFileUpdateEntry> {
  QX_PERSISTENT_CLASS()

 public:
  TQXConfigCfgFileUpdateEntries(TQXConfigCfgFileUpdateList* owner, TQXConfigFileType kind);

  TQXConfigFileType CfgFileType() const { return FCfgFileType; }
  TQXConfigCfgFileUpdateList* Owner() const { return FOwner; }

  // Position of the last entry whose name equals `fileName` with letters
  // A-Z in either case; -1 when none.
  int IndexOf(std::u16string_view fileName);
  int ValidCount() const;

  // Removes the entries that `other` holds at the same revision.
  void ExcludeSameRevision(TQXConfigCfgFileUpdateEntries& other);
  // Gives entries without folder the kind's folder.
  void FillEmptyPaths();
  void MergeDeep(const TQXConfigCfgFileUpdateEntries& from, int32_t revision);
  void MergeShallow(const TQXConfigCfgFileUpdateEntries& from);

  void InvalidateNameIndex() { FEntryFileNameHashValid = false; }

 protected:
  void ItemAdded(TQXConfigCfgFileUpdateEntry& entry) override;
  void ItemRemoving(TQXConfigCfgFileUpdateEntry& entry) override;

 private:
  void BuildNameIndex();
  TQXConfigCfgFileUpdateEntry& EntryNamed(const std::u16string& fileName);

  TQXConfigFileType FCfgFileType;
  TEntryNameIndex FEntryFileNameHash;
  bool FEntryFileNameHashValid = false;
  TQXConfigCfgFileUpdateList* FOwner;
};

class TQXConfigCfgFileUpdateList : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  TQXConfigCfgFileUpdateList();

  TQXConfigCfgFileUpdateEntries& Entries(TQXConfigFileType kind) { return *F_Entries[static_cast<size_t>(kind)]; }
  const TQXConfigCfgFileUpdateEntries& Entries(TQXConfigFileType kind) const {
    return *F_Entries[static_cast<size_t>(kind)];
  }

  bool Finished() const { return FFinished; }
  void SetFinished(bool finished) { FFinished = finished; }
  int32_t NewRevision() const { return FNewRevision; }
  int32_t ValidCount() const { return FValidCount; }

  void Clear();
  bool IsEmpty() const { return FValidCount <= 0; }
  int32_t MaxRevision() const;
  int32_t MinRevision() const;

  // Reads an update-list body: 8 hexadecimal checksum digits, then one line
  // per file. False for any defect; the list is cleared once the checksum
  // digits are read, and lines before a broken one stay.
  bool Parse(std::string_view body);
  // Removes the entries that `list` holds at the same revision.
  void Exclude(TQXConfigCfgFileUpdateList& list);
  void Merge(const TQXConfigCfgFileUpdateList& fromList, bool deep);

  // The kind whose update folder (plain or ".Volumes") is `relPath`.
  bool FindPathKind(std::u16string_view relPath, TQXConfigFileType& kind) const;

 protected:
  void DoAfterLoad() override;

 private:
  // Entries and their collections keep FValidCount.
  friend class TQXConfigCfgFileUpdateEntry;
  friend class TQXConfigCfgFileUpdateEntries;
  bool ParseLines(std::string_view text);

  bool FFinished = false;
  int32_t FNewRevision = 0;
  TCustomHashMap FPathHash;
  int32_t FValidCount = 0;
  TQXConfigCfgFileUpdateEntries _EntriesConfig, _EntriesConn, _EntriesFilter, _EntriesFTDB, _EntriesRecognizer,
      _EntriesStyle, _EntriesTheme;
  std::array<TQXConfigCfgFileUpdateEntries*, std::size(kConfigFileTypes)> F_Entries;
};

}  // namespace corvela

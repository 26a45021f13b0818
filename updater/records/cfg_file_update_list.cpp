// Update lists.
//
//   Entry: properties, setters, line parser
//   Entries of one kind: books, name index, exclusion, merges
//   List: path map, body parser, exclusion, merges, revisions
#include "updater/records/cfg_file_update_list.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "updater/records/update_hash.h"
#include "util/line_reader.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

constexpr uint32_t kPathMapBuckets = 1021;

// The value of each byte as a hexadecimal digit, -1 for other bytes.
constexpr std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<int8_t>(c - 'A' + 10);
  return values;
}();

int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// Exactly eight hexadecimal digits at `at`.
bool ReadHash(std::string_view text, size_t at, uint32_t& hash) {
  if (text.size() < at + 8) return false;
  uint32_t value = 0;
  for (size_t i = at; i < at + 8; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  hash = value;
  return true;
}

// Searched forwards: names follow a short folder and seldom hold a
// backslash of their own.
size_t LastBackslash(std::string_view text) {
  size_t last = std::string_view::npos;
  for (size_t from = 0;;) {
    const void* found = std::memchr(text.data() + from, '\\', text.size() - from);
    if (!found) return last;
    last = static_cast<const char*>(found) - text.data();
    from = last + 1;
  }
}

}  // namespace

// ---- Entry ----

const TClassInfo& TQXConfigCfgFileUpdateEntry::StaticClassInfo() {
  using T = TQXConfigCfgFileUpdateEntry;
  static const TClassInfo info(u"TQXConfigCfgFileUpdateEntry", nullptr, {
      Bool(u"Deleted", &T::Deleted),
      Str(u"FileName", Accessors(&T::FileName, &T::SetFileName)),
      Int(u"Hash", &T::Hash),
      Bool(u"Omitted", Accessors(&T::Omitted, &T::SetOmitted)),
      Str(u"Path", Accessors(&T::Path, &T::SetPath)),
      Int(u"Revision", &T::Revision),
  });
  return info;
}

TQXConfigCfgFileUpdateEntries* TQXConfigCfgFileUpdateEntry::Owner() const {
  return static_cast<TQXConfigCfgFileUpdateEntries*>(Collection());
}

void TQXConfigCfgFileUpdateEntry::SetFileName(std::u16string fileName) {
  if (RenameTo(fileName)) FFileName = std::move(fileName);
}

// SameText folds exactly the letters A-Z, as the name index does.
bool TQXConfigCfgFileUpdateEntry::RenameTo(std::u16string_view fileName) {
  if (SameText(fileName, FFileName)) return false;
  if (auto* owner = Owner()) owner->InvalidateNameIndex();
  return true;
}

const std::u16string& TQXConfigCfgFileUpdateEntry::NoPath() {
  static const std::u16string none;
  return none;
}

void TQXConfigCfgFileUpdateEntry::SetPath(std::u16string path) {
  FPath = std::make_shared<const std::u16string>(std::move(path));
}

void TQXConfigCfgFileUpdateEntry::SetOmitted(bool omitted) {
  if (omitted == FOmitted) return;
  FOmitted = omitted;
  if (auto* owner = Owner(); owner && owner->Owner()) owner->Owner()->FValidCount += omitted ? -1 : 1;
}

void TQXConfigCfgFileUpdateEntry::Assign(const TQXConfigCfgFileUpdateEntry& source) {
  if (RenameTo(source.FFileName)) FFileName = source.FFileName;
  Revision = source.Revision;
  Hash = source.Hash;
  Deleted = source.Deleted;
  SetOmitted(source.FOmitted);
  FPath = source.FPath;
}

// The rules are about ASCII characters, which UTF-8 bytes never imitate;
// only the quoted name's own length rules count decoded characters.
bool TQXConfigCfgFileUpdateEntry::ParseLine(std::string_view line, std::string_view& folder) {
  if (line.empty() || line[0] != '"') return false;
  const size_t closing = line.find('"', 1);
  if (closing == std::string_view::npos) return false;
  const std::string_view quoted = line.substr(1, closing - 1);
  // The folder is split off at the last backslash, which must have
  // something before and after it.
  const size_t slash = LastBackslash(quoted);
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == quoted.size()) return false;
  folder = quoted.substr(0, slash + 1);
  FFileName = Utf8ToWide(quoted.substr(slash + 1));
  // At least five characters, the fourth from the end a "." (a
  // three-character extension). A name of four characters or more holds
  // both; a shorter one reaches back into the folder.
  if (FFileName.size() < 4) {
    const std::u16string whole = Utf8ToWide(quoted);
    if (whole.size() < 5 || whole[whole.size() - 4] != u'.') return false;
  } else if (FFileName[FFileName.size() - 4] != u'.') {
    return false;
  }
  size_t at = closing + 1;
  if (at >= line.size() || line[at] != ',') return false;
  if (++at >= line.size() || (line[at] != ' ' && line[at] != 'x')) return false;
  Deleted = line[at] == 'x';
  if (++at >= line.size() || line[at] != ',') return false;
  if (++at >= line.size() || line[at] < '1' || line[at] > '9') return false;
  int64_t revision = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
    revision = revision * 10 + (line[at] - '0');
    if (revision > INT32_MAX) return false;
  }
  if (at >= line.size() || line[at] != ',') return false;
  Revision = static_cast<int32_t>(revision);
  if (!ReadHash(line, at + 1, Hash)) return false;
  at += 9;
  return at == line.size() || line[at] == ',';
}

// ---- Entries of one kind ----

const TClassInfo& TQXConfigCfgFileUpdateEntries::StaticClassInfo() {
  static const TClassInfo info(u"TQXConfigCfgFileUpdateEntries", nullptr, {});
  return info;
}

TQXConfigCfgFileUpdateEntries::TQXConfigCfgFileUpdateEntries(TQXConfigCfgFileUpdateList* owner,
                                                             TQXConfigFileType kind)
    : FCfgFileType(kind), FOwner(owner) {}

// Merges add entries one by one between lookups: rebuilding the index for
// each would make them quadratic.
void TQXConfigCfgFileUpdateEntries::ItemAdded(TQXConfigCfgFileUpdateEntry& entry) {
  if (FOwner && !entry.Omitted()) ++FOwner->FValidCount;
  if (FEntryFileNameHashValid) FEntryFileNameHash.Add(entry.FileName(), Count() - 1);
}

void TQXConfigCfgFileUpdateEntries::ItemRemoving(TQXConfigCfgFileUpdateEntry& entry) {
  if (FOwner && !entry.Omitted()) --FOwner->FValidCount;
  FEntryFileNameHashValid = false;
}

// How many names ahead a walk over a collection asks for their memory.
constexpr int kLookAhead = 8;

void TQXConfigCfgFileUpdateEntries::BuildNameIndex() {
  FEntryFileNameHash.Clear(Count());
  for (int i = 0; i < Count(); ++i) {
    if (i + kLookAhead < Count()) FEntryFileNameHash.Prefetch(ItemAt(i + kLookAhead).FileName());
    FEntryFileNameHash.Add(ItemAt(i).FileName(), i);
  }
  FEntryFileNameHashValid = true;
}

int TQXConfigCfgFileUpdateEntries::IndexOf(std::u16string_view fileName) {
  if (!FEntryFileNameHashValid) BuildNameIndex();
  return FEntryFileNameHash.Find(fileName);
}

int TQXConfigCfgFileUpdateEntries::ValidCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i) count += ItemAt(i).Omitted() ? 0 : 1;
  return count;
}

void TQXConfigCfgFileUpdateEntries::ExcludeSameRevision(TQXConfigCfgFileUpdateEntries& other) {
  if (!other.FEntryFileNameHashValid) other.BuildNameIndex();
  std::vector<bool> held(Count());
  for (int i = 0; i < Count(); ++i) {
    if (i + kLookAhead < Count()) other.FEntryFileNameHash.Prefetch(ItemAt(i + kLookAhead).FileName());
    const int found = other.IndexOf(ItemAt(i).FileName());
    held[i] = found >= 0 && other.ItemAt(found).Revision == ItemAt(i).Revision;
  }
  // DeleteIf asks about the entries in order.
  int position = 0;
  DeleteIf([&](const TQXConfigCfgFileUpdateEntry&) { return held[position++]; });
}

void TQXConfigCfgFileUpdateEntries::FillEmptyPaths() {
  const auto folder = std::make_shared<const std::u16string>(CfgFileTypeRelPath(FCfgFileType));
  for (int i = 0; i < Count(); ++i)
    if (ItemAt(i).Path().empty()) ItemAt(i).SetSharedPath(folder);
}

// A new entry comes named, so that it joins the name index as it is added.
TQXConfigCfgFileUpdateEntry& TQXConfigCfgFileUpdateEntries::EntryNamed(const std::u16string& fileName) {
  if (const int found = IndexOf(fileName); found >= 0) return ItemAt(found);
  auto entry = std::make_unique<TQXConfigCfgFileUpdateEntry>();
  entry->SetFileName(fileName);
  return Adopt(std::move(entry));
}

void TQXConfigCfgFileUpdateEntries::MergeDeep(const TQXConfigCfgFileUpdateEntries& from, int32_t revision) {
  for (int i = 0; i < Count(); ++i) ItemAt(i).SetOmitted(false);
  for (int i = 0; i < from.Count(); ++i) {
    const TQXConfigCfgFileUpdateEntry& source = from.ItemAt(i);
    if (source.Omitted()) {
      if (const int found = IndexOf(source.FileName()); found >= 0) ItemAt(found).SetOmitted(true);
    } else {
      EntryNamed(source.FileName()).Assign(source);
    }
  }
  for (int i = 0; i < Count(); ++i) {
    TQXConfigCfgFileUpdateEntry& entry = ItemAt(i);
    if (entry.Omitted()) entry.SetOmitted(false);
    else entry.Revision = revision;
  }
}

void TQXConfigCfgFileUpdateEntries::MergeShallow(const TQXConfigCfgFileUpdateEntries& from) {
  for (int i = 0; i < from.Count(); ++i) {
    TQXConfigCfgFileUpdateEntry& entry = EntryNamed(from.ItemAt(i).FileName());
    entry.Assign(from.ItemAt(i));
    entry.SetOmitted(false);
  }
}

// ---- List ----

const TClassInfo& TQXConfigCfgFileUpdateList::StaticClassInfo() {
  using T = TQXConfigCfgFileUpdateList;
  static const TClassInfo info(u"TQXConfigCfgFileUpdateList", &TQXCustomConfig::StaticClassInfo(), {
      Bool(u"Finished", &T::FFinished),
      Int(u"NewRevision", &T::FNewRevision),
      Object(u"_EntriesConfig", &T::_EntriesConfig),
      Object(u"_EntriesConn", &T::_EntriesConn),
      Object(u"_EntriesFilter", &T::_EntriesFilter),
      Object(u"_EntriesFTDB", &T::_EntriesFTDB),
      Object(u"_EntriesRecognizer", &T::_EntriesRecognizer),
      Object(u"_EntriesStyle", &T::_EntriesStyle),
      Object(u"_EntriesTheme", &T::_EntriesTheme),
  });
  return info;
}

TQXConfigCfgFileUpdateList::TQXConfigCfgFileUpdateList()
    : FPathHash(kPathMapBuckets),
      _EntriesConfig(this, TQXConfigFileType::cftUnknown),
      _EntriesConn(this, TQXConfigFileType::cftConn),
      _EntriesFilter(this, TQXConfigFileType::cftFilter),
      _EntriesFTDB(this, TQXConfigFileType::cftFulltextDB),
      _EntriesRecognizer(this, TQXConfigFileType::cftRecognizer),
      _EntriesStyle(this, TQXConfigFileType::cftStyle),
      _EntriesTheme(this, TQXConfigFileType::cftTheme),
      F_Entries{&_EntriesConfig, &_EntriesConn,  &_EntriesFilter,     &_EntriesStyle,
                &_EntriesTheme,  &_EntriesFTDB, &_EntriesRecognizer} {
  for (TQXConfigFileType kind : kConfigFileTypes) {
    FPathHash.Add(CfgFileTypeRelPath(kind), static_cast<intptr_t>(kind));
    FPathHash.Add(CfgFileTypeRelPathVolumes(kind), static_cast<intptr_t>(kind));
  }
}

void TQXConfigCfgFileUpdateList::DoAfterLoad() {
  TQXCustomConfig::DoAfterLoad();
  FValidCount = 0;
  for (TQXConfigFileType kind : kConfigFileTypes) {
    Entries(kind).FillEmptyPaths();
    FValidCount += Entries(kind).ValidCount();
  }
}

void TQXConfigCfgFileUpdateList::Clear() {
  for (TQXConfigFileType kind : kConfigFileTypes) Entries(kind).Clear();
  FFinished = false;
  FValidCount = 0;
  FNewRevision = 0;
}

int32_t TQXConfigCfgFileUpdateList::MaxRevision() const {
  if (IsEmpty()) return 0;
  int32_t highest = INT32_MIN;
  for (TQXConfigFileType kind : kConfigFileTypes)
    for (int i = 0; i < Entries(kind).Count(); ++i)
      if (const auto& entry = Entries(kind).ItemAt(i); !entry.Omitted()) highest = std::max(highest, entry.Revision);
  return highest;
}

int32_t TQXConfigCfgFileUpdateList::MinRevision() const {
  if (IsEmpty()) return 0;
  int32_t lowest = INT32_MAX;
  for (TQXConfigFileType kind : kConfigFileTypes)
    for (int i = 0; i < Entries(kind).Count(); ++i) lowest = std::min(lowest, Entries(kind).ItemAt(i).Revision);
  return lowest;
}

bool TQXConfigCfgFileUpdateList::FindPathKind(std::u16string_view relPath, TQXConfigFileType& kind) const {
  intptr_t found = 0;
  if (!FPathHash.Find(relPath, found)) return false;
  kind = static_cast<TQXConfigFileType>(found);
  return true;
}

bool TQXConfigCfgFileUpdateList::Parse(std::string_view body) {
  if (body.size() < 8) return false;
  uint32_t checksum = 0;
  if (!ReadHash(body, 0, checksum)) return false;
  if (body.size() == 8 && checksum != 0) return false;
  Clear();
  if (body.size() == 8) return true;
  const std::string_view text = body.substr(8);
  if (CfgFileUpdateHash(text) != checksum) return false;
  return ParseLines(text);
}

namespace {

// The folders met so far in one body, by their bytes: lists name a handful
// of folders many thousand times, and their entries share the folder's text.
class TFolderCache {
 public:
  explicit TFolderCache(const TQXConfigCfgFileUpdateList& list) : FList(list) {}

  struct TFolder {
    std::string_view Bytes;
    TQXConfigFileType Kind = TQXConfigFileType::cftUnknown;
    std::shared_ptr<const std::u16string> Path;
  };

  // A folder the path map knows; null otherwise.
  const TFolder* Find(std::string_view folder) {
    for (const TFolder& known : FKnown)
      if (known.Bytes == folder) return &known;
    TFolder found{folder, TQXConfigFileType::cftUnknown, std::make_shared<const std::u16string>(Utf8ToWide(folder))};
    if (!FList.FindPathKind(*found.Path, found.Kind)) return nullptr;
    return &FKnown.emplace_back(std::move(found));
  }

 private:
  const TQXConfigCfgFileUpdateList& FList;
  // At most the path map's fourteen folders, so never moved while in use.
  std::deque<TFolder> FKnown;
};

}  // namespace

// One pass over the bytes: only names and new folders are decoded.
bool TQXConfigCfgFileUpdateList::ParseLines(std::string_view text) {
  TFolderCache folders(*this);
  TLineReader lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    auto entry = std::make_unique<TQXConfigCfgFileUpdateEntry>();
    std::string_view folder;
    if (!entry->ParseLine(line, folder)) return false;
    const TFolderCache::TFolder* found = folders.Find(folder);
    // A name such as ".." would lead the staging of files out of its folder.
    if (!found || !IsPlainFileName(entry->FileName())) continue;
    entry->SetSharedPath(found->Path);
    FNewRevision = std::max(FNewRevision, entry->Revision);
    Entries(found->Kind).Adopt(std::move(entry));
  }
  return true;
}

void TQXConfigCfgFileUpdateList::Exclude(TQXConfigCfgFileUpdateList& list) {
  for (TQXConfigFileType kind : kConfigFileTypes) Entries(kind).ExcludeSameRevision(list.Entries(kind));
}

void TQXConfigCfgFileUpdateList::Merge(const TQXConfigCfgFileUpdateList& fromList, bool deep) {
  const int32_t revision = fromList.MaxRevision();
  for (TQXConfigFileType kind : kConfigFileTypes) {
    if (deep) Entries(kind).MergeDeep(fromList.Entries(kind), revision);
    else Entries(kind).MergeShallow(fromList.Entries(kind));
  }
}

}  // namespace corvela

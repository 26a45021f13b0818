// Update lists.
//
//   Entry: properties, setters, line parser
//   Entries of one kind: books, name index, exclusion, merges
//   List: path map, body parser, exclusion, merges, revisions
#include "updater/records/cfg_file_update_list.h"

#include <algorithm>
#include <climits>

#include "updater/records/update_hash.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

constexpr uint32_t kNameIndexBuckets = 4093;
constexpr uint32_t kPathMapBuckets = 1021;

// Lower case of the letters A-Z only, as the name index keys are.
char16_t LowerAZ(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

std::u16string LowerAZ(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) c = LowerAZ(c);
  return lower;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Exactly eight hexadecimal digits at `at`.
bool ReadHash(std::u16string_view text, size_t at, uint32_t& hash) {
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

}  // namespace

// ---- Entry ----

const TClassInfo& TQXConfigCfgFileUpdateEntry::StaticClassInfo() {
  using T = TQXConfigCfgFileUpdateEntry;
  static const TClassInfo info(u"TQXConfigCfgFileUpdateEntry", nullptr, {
      Bool(u"Deleted", &T::Deleted),
      Str(u"FileName", Accessors(&T::FileName, &T::SetFileName)),
      Int(u"Hash", &T::Hash),
      Bool(u"Omitted", Accessors(&T::Omitted, &T::SetOmitted)),
      Str(u"Path", &T::Path),
      Int(u"Revision", &T::Revision),
  });
  return info;
}

TQXConfigCfgFileUpdateEntries* TQXConfigCfgFileUpdateEntry::Owner() const {
  return static_cast<TQXConfigCfgFileUpdateEntries*>(Collection());
}

void TQXConfigCfgFileUpdateEntry::SetFileName(std::u16string fileName) {
  // SameText folds exactly the letters A-Z, as the name index does.
  if (SameText(fileName, FFileName)) return;
  FFileName = std::move(fileName);
  if (auto* owner = Owner()) owner->InvalidateNameIndex();
}

void TQXConfigCfgFileUpdateEntry::SetOmitted(bool omitted) {
  if (omitted == FOmitted) return;
  FOmitted = omitted;
  if (auto* owner = Owner(); owner && owner->Owner()) owner->Owner()->FValidCount += omitted ? -1 : 1;
}

void TQXConfigCfgFileUpdateEntry::Assign(const TQXConfigCfgFileUpdateEntry& source) {
  SetFileName(source.FFileName);
  Revision = source.Revision;
  Hash = source.Hash;
  Deleted = source.Deleted;
  SetOmitted(source.FOmitted);
  Path = source.Path;
}

bool TQXConfigCfgFileUpdateEntry::ParseLine(std::u16string_view line) {
  if (line.empty() || line[0] != u'"') return false;
  const size_t closing = line.find(u'"', 1);
  if (closing == std::u16string_view::npos) return false;
  const std::u16string_view name = line.substr(1, closing - 1);
  FFileName = std::u16string(name);
  if (name.size() < 5 || name[name.size() - 4] != u'.') return false;
  size_t at = closing + 1;
  if (at >= line.size() || line[at] != u',') return false;
  if (++at >= line.size() || (line[at] != u' ' && line[at] != u'x')) return false;
  Deleted = line[at] == u'x';
  if (++at >= line.size() || line[at] != u',') return false;
  if (++at >= line.size() || line[at] < u'1' || line[at] > u'9') return false;
  int64_t revision = 0;
  for (; at < line.size() && line[at] >= u'0' && line[at] <= u'9'; ++at) {
    revision = revision * 10 + (line[at] - u'0');
    if (revision > INT32_MAX) return false;
  }
  if (at >= line.size() || line[at] != u',') return false;
  Revision = static_cast<int32_t>(revision);
  if (!ReadHash(line, at + 1, Hash)) return false;
  at += 9;
  return at == line.size() || line[at] == u',';
}

bool SplitEntryPath(TQXConfigCfgFileUpdateEntry& entry) {
  std::u16string& name = entry.FFileName;
  const size_t slash = name.rfind(u'\\');
  if (slash == std::u16string::npos || slash < 1 || slash + 1 >= name.size()) return false;
  entry.Path.assign(name, 0, slash + 1);
  // Cut in place: lists hold many thousands of entries.
  name.erase(0, slash + 1);
  if (auto* owner = entry.Owner()) owner->InvalidateNameIndex();
  return true;
}

// ---- Entries of one kind ----

const TClassInfo& TQXConfigCfgFileUpdateEntries::StaticClassInfo() {
  static const TClassInfo info(u"TQXConfigCfgFileUpdateEntries", nullptr, {});
  return info;
}

TQXConfigCfgFileUpdateEntries::TQXConfigCfgFileUpdateEntries(TQXConfigCfgFileUpdateList* owner,
                                                             TQXConfigFileType kind)
    : FCfgFileType(kind), FOwner(owner) {}

void TQXConfigCfgFileUpdateEntries::ItemAdded(TQXConfigCfgFileUpdateEntry& entry) {
  if (FOwner && !entry.Omitted()) ++FOwner->FValidCount;
  FEntryFileNameHashValid = false;
}

void TQXConfigCfgFileUpdateEntries::ItemRemoving(TQXConfigCfgFileUpdateEntry& entry) {
  if (FOwner && !entry.Omitted()) --FOwner->FValidCount;
  FEntryFileNameHashValid = false;
}

void TQXConfigCfgFileUpdateEntries::BuildNameIndex() {
  if (FEntryFileNameHash) FEntryFileNameHash->Clear();
  else FEntryFileNameHash = std::make_unique<TCustomHashMap>(kNameIndexBuckets);
  for (int i = 0; i < Count(); ++i) FEntryFileNameHash->Add(LowerAZ(ItemAt(i).FileName()), i);
  FEntryFileNameHashValid = true;
}

int TQXConfigCfgFileUpdateEntries::IndexOf(std::u16string_view fileName) {
  if (!FEntryFileNameHashValid) BuildNameIndex();
  intptr_t position = -1;
  return FEntryFileNameHash->Find(LowerAZ(fileName), position) ? static_cast<int>(position) : -1;
}

int TQXConfigCfgFileUpdateEntries::ValidCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i) count += ItemAt(i).Omitted() ? 0 : 1;
  return count;
}

void TQXConfigCfgFileUpdateEntries::ExcludeSameRevision(TQXConfigCfgFileUpdateEntries& other) {
  DeleteIf([&other](const TQXConfigCfgFileUpdateEntry& entry) {
    const int found = other.IndexOf(entry.FileName());
    return found >= 0 && other.ItemAt(found).Revision == entry.Revision;
  });
}

void TQXConfigCfgFileUpdateEntries::FillEmptyPaths() {
  for (int i = 0; i < Count(); ++i)
    if (ItemAt(i).Path.empty()) ItemAt(i).Path = CfgFileTypeRelPath(FCfgFileType);
}

TQXConfigCfgFileUpdateEntry& TQXConfigCfgFileUpdateEntries::EntryNamed(const std::u16string& fileName) {
  const int found = IndexOf(fileName);
  return found >= 0 ? ItemAt(found) : Add();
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
  if (!ReadHash(Utf8ToWide(body.substr(0, 8)), 0, checksum)) return false;
  if (body.size() == 8 && checksum != 0) return false;
  Clear();
  if (body.size() == 8) return true;
  const std::string_view text = body.substr(8);
  if (CfgFileUpdateHash(text) != checksum) return false;
  return ParseLines(Utf8ToWide(text));
}

bool TQXConfigCfgFileUpdateList::ParseLines(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    const std::u16string_view line = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == u'\r') ++at;
    if (at < text.size() && text[at] == u'\n') ++at;

    auto entry = std::make_unique<TQXConfigCfgFileUpdateEntry>();
    if (!entry->ParseLine(line) || !SplitEntryPath(*entry)) return false;
    TQXConfigFileType kind;
    // A name such as "../x.qxs" would lead the staging of files out of its folder.
    if (!FindPathKind(entry->Path, kind) || !IsPlainFileName(entry->FileName())) continue;
    FNewRevision = std::max(FNewRevision, entry->Revision);
    Entries(kind).Adopt(std::move(entry));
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

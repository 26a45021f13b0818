/*
 * Keeps the per-user usage records of a kind's configuration files: favourite, pinned, use count
 * and last use, keyed by file name. TQXCustomConfigListData holds them in FList, sorted by name
 * with letter case ignored, so lookups are binary searches. It reads and writes them as an XML
 * document of Item elements under a QXConfigData root. Each record points back to its list and
 * marks the list dirty when a setter changes a value. The shared null record has no owner and
 * ignores every write. A load that fails remembers its file, so the next save to that file first
 * keeps a copy of the old bytes.
 */
#include "configfiles/custom_config_data.h"

#include <algorithm>
#include <compare>

#include "configfiles/config_file_errors.h"
#include "configfiles/usage_date_text.h"
#include "persistence/file_ops.h"
#include "persistence/property_text.h"
#include "persistence/storage.h"

namespace corvela {
namespace {

constexpr char16_t kRootName[] = u"QXConfigData";

// Only ASCII letters are folded; all other characters compare by code unit.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Names in the order of the file, letter case ignored.
std::strong_ordering CompareNames(std::u16string_view a, std::u16string_view b) {
  // Example: for "Abc" and "abD", a equals a and b equals b, then c is less than d, so "Abc" comes
  // first. "ab" sorts before "abc" as the shorter prefix.
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                [](char16_t x, char16_t y) { return Folded(x) <=> Folded(y); });
}

bool NameLess(std::u16string_view a, std::u16string_view b) { return CompareNames(a, b) < 0; }

// Any number but zero is set; a text that is no number is not.
bool Flag(TXmlNode item, std::u16string_view name) { return TextToInt32(AttributeValue(item, name)).value_or(0) != 0; }

}  // namespace

// Copies through the setters, so the owner is marked dirty only by values that differ, and a null
// record stays unchanged.
void TQXCustomConfigItemData::Assign(const TQXCustomConfigItemData& source) {
  SetFavorite(source.FFavorite);
  SetLastUse(source.FLastUse);
  SetPinned(source.FPinned);
  SetUsedCount(source.FUsedCount);
}

void TQXCustomConfigItemData::SetFavorite(bool value) { Set(FFavorite, value); }
void TQXCustomConfigItemData::SetLastUse(TDateTime value) { Set(FLastUse, value); }
void TQXCustomConfigItemData::SetPinned(bool value) { Set(FPinned, value); }
void TQXCustomConfigItemData::SetUsedCount(int value) { Set(FUsedCount, value); }

bool TQXCustomConfigItemData::IsEmpty() const {
  // A null record always counts as empty, and SaveToFile drops every empty record.
  return FNullData || (!FFavorite && !FPinned && FUsedCount == 0 && FLastUse == 0);
}

template <class T>
void TQXCustomConfigItemData::Set(T& field, T value) {
  // The null record ignores writes, which keeps the shared empty record empty for every caller.
  if (FNullData || field == value) return;
  field = value;
  if (FOwner) FOwner->FIsDirty = true;
}

TQXCustomConfigItemData& EmptyItemData() {
  // One shared, ownerless null record, returned for names and indexes that are not in a list.
  static TQXCustomConfigItemData empty(nullptr, true);
  return empty;
}

// A null owner means no file: Load then clears the list and Save does nothing.
TQXCustomConfigListData::TQXCustomConfigListData(const TCfgFileInfoMatrix* owner)
    : FOwner(owner), FXML(std::make_unique<TXmlDocument>()) {}

TQXCustomConfigListData::~TQXCustomConfigListData() = default;

TQXCustomConfigItemData& TQXCustomConfigListData::Add(std::u16string_view name) {
  const auto at = LowerBound(name);
  // A name already present in any letter case returns its record without marking the list dirty,
  // so Add("FOO") finds "foo".
  if (at != FList.end() && CompareNames(at->Name, name) == 0) return *at->Data;
  FIsDirty = true;
  return *FList.insert(at, {std::u16string(name), std::make_unique<TQXCustomConfigItemData>(this)})->Data;
}

TQXCustomConfigItemData& TQXCustomConfigListData::GetItems(std::u16string_view name) {
  TEntry* entry = Find(name);
  // Unknown names get the shared null record, on which writes have no effect; Add creates a real
  // record.
  return entry ? *entry->Data : EmptyItemData();
}

TQXCustomConfigItemData& TQXCustomConfigListData::GetItemFromIndex(int index) {
  if (index < 0 || index >= Count()) return EmptyItemData();
  return *FList[static_cast<size_t>(index)].Data;
}

void TQXCustomConfigListData::Delete(std::u16string_view name) {
  const auto at = LowerBound(name);
  if (at == FList.end() || CompareNames(at->Name, name) != 0) return;
  FList.erase(at);
  FIsDirty = true;
}

// Clearing does not mark the list dirty.
void TQXCustomConfigListData::Clear() { FList.clear(); }

void TQXCustomConfigListData::Assign(const TQXCustomConfigListData& source) {
  // Without this check, self-assignment would clear the source before copying it.
  if (&source == this) return;
  Clear();
  // Add marks the list dirty for each new name, and the record's Assign copies the values through
  // the setters.
  for (const TEntry& entry : source.FList) Add(entry.Name).Assign(*entry.Data);
}

void TQXCustomConfigListData::Load() {
  const std::u16string fileName = FOwner ? FOwner->FileNameData(u"user.dat") : std::u16string();
  // With no owner, no name or no file, the list is emptied instead of read.
  if (fileName.empty() || !FileExists(fileName)) {
    Clear();
    return;
  }
  LoadFromFile(fileName);
}

void TQXCustomConfigListData::LoadFromFile(const std::u16string& fileName) {
  // Until the load succeeds the file counts as damaged; see SaveToFile.
  FDamagedFile = fileName;
  // A document cut short is refused: read, it would drop the records after
  // the cut at the next save.
  std::u16string text;
  // Any read or parse failure raises before FList is touched, keeping the earlier records and
  // leaving the file marked as damaged.
  if (!ReadTextFile(fileName, text, true) || !XmlFromText(*FXML, text)) throw CreateConfigFileLoadError(fileName);
  const TXmlNode root = DocumentRoot(*FXML);
  if (!IsElement(root, kRootName)) throw CreateConfigFileLoadError(fileName);
  // The records are replaced only after the root element has been confirmed.
  FList = ReadEntries(root);
  FIsDirty = false;
  // The mark is cleared only after success, so a failed load leaves the file marked as damaged.
  FDamagedFile.clear();
}

void TQXCustomConfigListData::Save() {
  if (!FOwner) return;
  // A folder that cannot be made shows as the failed write.
  FOwner->EnsurePathData();
  SaveToFile(FOwner->FileNameData(u"user.dat"));
}

void TQXCustomConfigListData::SaveToFile(const std::u16string& fileName) {
  // Empty records are removed from FList itself, not just left out of the file.
  std::erase_if(FList, [](const TEntry& entry) { return entry.Data->IsEmpty(); });
  FXML->reset();
  const TXmlNode root = AddChildElement(*FXML, kRootName);
  for (const TEntry& entry : FList) {
    const TQXCustomConfigItemData& data = *entry.Data;
    const TXmlNode item = AddChildElement(root, u"Item");
    AddAttribute(item, u"Name", entry.Name);
    // Only values that differ from their defaults are written; on reading, an absent attribute
    // gives zero.
    if (data.Favorite()) AddAttribute(item, u"Favorite", 1);
    if (data.LastUse() != 0) AddAttribute(item, u"LastUse", UsageDateToText(data.LastUse()));
    if (data.UsedCount() != 0) AddAttribute(item, u"Used", data.UsedCount());
    if (data.Pinned()) AddAttribute(item, u"Pinned", 1);
  }
  // Saving over a file whose load failed first copies its bytes to "<name>.broken", so the
  // unreadable content is not lost.
  if (fileName == FDamagedFile) KeepDamagedFile();
  if (!SaveXmlFile(*FXML, fileName, true)) throw CreateConfigFileSaveError(fileName);
  // The list counts as clean and undamaged only after the write has succeeded.
  FIsDirty = false;
  FDamagedFile.clear();
}

void TQXCustomConfigListData::KeepDamagedFile() const {
  // Nothing is lost when there are no bytes to read (no file, a FIFO).
  std::string bytes;
  // An unreadable damaged file is skipped. A copy that cannot be written raises, stopping the save
  // before the file is overwritten.
  if (ReadDataFile(FDamagedFile, bytes, false) && !WriteDataFile(FDamagedFile + u".broken", bytes, false))
    throw CreateConfigFileSaveError(FDamagedFile);
}

std::vector<TQXCustomConfigListData::TEntry>::iterator TQXCustomConfigListData::LowerBound(std::u16string_view name) {
  // Requires FList to stay sorted by NameLess, which Add and ReadEntries maintain.
  return std::lower_bound(FList.begin(), FList.end(), name,
                          [](const TEntry& entry, std::u16string_view key) { return NameLess(entry.Name, key); });
}

TQXCustomConfigListData::TEntry* TQXCustomConfigListData::Find(std::u16string_view name) {
  const auto at = LowerBound(name);
  return at != FList.end() && CompareNames(at->Name, name) == 0 ? &*at : nullptr;
}

std::vector<TQXCustomConfigListData::TEntry> TQXCustomConfigListData::ReadEntries(TXmlNode root) {
  std::vector<TEntry> read;
  for (const TXmlNode item : root.children()) {
    // Other nodes under the root are ignored.
    if (!IsElement(item, u"Item")) continue;
    std::u16string name = AttributeValue(item, u"Name");
    // No configuration file is without a name.
    if (name.empty()) continue;
    auto data = std::make_unique<TQXCustomConfigItemData>(this);
    data->FFavorite = Flag(item, u"Favorite");
    // Missing or unreadable values fall back to zero.
    data->FLastUse = UsageTextToDate(AttributeValue(item, u"LastUse")).value_or(0);
    data->FUsedCount = TextToInt32(AttributeValue(item, u"Used")).value_or(0);
    data->FPinned = Flag(item, u"Pinned");
    read.push_back({std::move(name), std::move(data)});
  }
  // Sorted at once rather than inserted one by one: a file may hold very
  // many items.
  std::stable_sort(read.begin(), read.end(), [](const TEntry& a, const TEntry& b) { return NameLess(a.Name, b.Name); });
  std::vector<TEntry> entries;
  // stable_sort keeps file order among names that differ only in case. For such duplicates the
  // last item's values win, while the first item's spelling of the name is kept: "A" followed by
  // "a" gives the name "A" with the values of "a".
  for (TEntry& entry : read) {
    if (!entries.empty() && CompareNames(entries.back().Name, entry.Name) == 0)
      entries.back().Data = std::move(entry.Data);
    else
      entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace corvela

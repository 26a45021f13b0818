#include "configfiles/independent_config_list.h"

#include <algorithm>
#include <array>

#include "configfiles/config_date_text.h"
#include "configfiles/config_file_errors.h"
#include "persistence/data_folders.h"
#include "persistence/property_text.h"
#include "persistence/storage.h"
#include "platform/files.h"
#include "platform/text_compare.h"
#include "util/format.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// The keys of a listing's item, by which ReadFields asks for their values.
enum TListingKey { kCreator, kCategory, kData, kDateCreated, kDateModified, kName, kSource, kTitle, kVersion, kSubject };
constexpr std::u16string_view kListingKeys[] = {u"Creator", u"Category", u"Data",   u"DateCreated", u"DateModified",
                                                u"Name",    u"Source",   u"Title",  u"Version",     u"Subject"};

// The listing keys' values in one section of an index file, as
// TQXConfigListMemIni::Value finds them (the first line of each key), read
// in one pass over the lines rather than one per key; only the values taken
// are decoded.
class TSectionValues {
 public:
  explicit TSectionValues(const TQXConfigListMemIni::TSectionLines& lines) {
    for (const std::string_view line : lines) {
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos) continue;
      const int key = KeyOf(line.substr(0, equals));
      if (key >= 0 && !FFound[key]) {
        FValues[key] = line.substr(equals + 1);
        FFound[key] = true;
      }
    }
  }

  std::u16string operator()(TListingKey key) const { return Utf8ToWide(FValues[key]); }

 private:
  // Keys mostly differ in length: a comparison of lengths rules most out.
  static int KeyOf(std::string_view key) {
    for (size_t i = 0; i < std::size(kListingKeys); ++i) {
      const std::u16string_view known = kListingKeys[i];
      if (known.size() == key.size() && std::equal(key.begin(), key.end(), known.begin())) return static_cast<int>(i);
    }
    return -1;
  }

  std::array<std::string_view, std::size(kListingKeys)> FValues{};
  std::array<bool, std::size(kListingKeys)> FFound{};
};

// Sorts `items` stably by their texts in the user's locale, letter case
// ignored, making each text's sort key once; answers the keys in the new
// order.
template <class T, class TextOf>
std::vector<std::wstring> SortByText(std::vector<T>& items, TextOf textOf) {
  std::vector<std::pair<std::wstring, size_t>> keyed;
  keyed.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keyed.emplace_back(platform::TextSortKey(textOf(items[i])), i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  std::vector<std::wstring> keys;
  keys.reserve(items.size());
  for (auto& [key, position] : keyed) {
    sorted.push_back(std::move(items[position]));
    keys.push_back(std::move(key));
  }
  items = std::move(sorted);
  return keys;
}

void AddLine(TStringList& section, std::u16string_view key, const std::u16string& value) {
  section.Add(std::u16string(key) + u"=" + value);
}

void AddLineIfAny(TStringList& section, std::u16string_view key, const std::u16string& value) {
  if (!value.empty()) AddLine(section, key, value);
}

void WriteFields(const TIndependentConfigItem& item, TStringList& section) {
  AddLineIfAny(section, kListingKeys[kCreator], item.Creator());
  AddLineIfAny(section, kListingKeys[kCategory], item.Category());
  AddLineIfAny(section, kListingKeys[kData], item.Data());
  AddLine(section, kListingKeys[kDateCreated], ConfigDateToText(item.DateCreated()));
  AddLine(section, kListingKeys[kDateModified], ConfigDateToText(item.DateModified()));
  AddLine(section, kListingKeys[kName], item.Name());
  AddLineIfAny(section, kListingKeys[kSource], item.Source());
  AddLine(section, kListingKeys[kTitle], item.Title());
  AddLine(section, kListingKeys[kVersion], Format(u"%d", {item.Version()}));
  AddLineIfAny(section, kListingKeys[kSubject], item.Subject());
}

// A date that is missing or unreadable counts as made now.
TDateTime ReadDate(const std::u16string& text) {
  // Asking the clock is not free: only when it is needed.
  const std::optional<TDateTime> date = ConfigTextToDate(text);
  return date ? *date : Now();
}

// The "<Desc .../>" element at the start of a document: from the first
// "<Desc " through the first "/>", when that comes after it. `decided` tells
// whether more text could change the answer: only while no "/>" was seen.
std::optional<std::u16string_view> HeaderFragment(std::u16string_view text, bool& decided) {
  const size_t start = text.find(u"<Desc ");
  const size_t end = text.find(u"/>");
  decided = end != std::u16string_view::npos;
  if (start == std::u16string_view::npos || !decided || start > end) return std::nullopt;
  return text.substr(start, end + 2 - start);
}

// The header sits right after the root's start tag, so a small read finds
// it in nearly every file and only its first bytes need deciphering and
// converting; only a long header needs the larger reads.
struct THeaderRead {
  size_t StoredBytes;
  size_t PlainBytes;
};
constexpr std::array<THeaderRead, 4> kHeaderReads = {{{4 * 1024, 512},
                                                      {4 * 1024, 4 * 1024},
                                                      {64 * 1024, 64 * 1024},
                                                      {TIndependentConfigList::kMaxHeaderRead,
                                                       TIndependentConfigList::kMaxHeaderRead}}};

// The header element's text, read from as little of the file as it takes.
// The text of the first bytes is the start of the whole text but for its
// last character, which may be cut; the markers are plain ASCII, so what
// they find in it they find in the whole text. A byte below 0x80 always
// decodes as itself, so the text of the bytes through their first "/>" is
// all a header needs.
std::optional<std::u16string> ReadHeaderText(const std::u16string& fileName) {
  for (const THeaderRead& read : kHeaderReads) {
    const std::optional<TDataPrefix> prefix = ReadDataFilePrefix(fileName, read.StoredBytes, read.PlainBytes, true);
    if (!prefix) return std::nullopt;
    const std::string_view bytes = prefix->Bytes;
    const size_t end = bytes.find("/>");
    const std::u16string text = Utf8ToWide(bytes.substr(0, end == std::string_view::npos ? end : end + 2));
    bool decided = false;
    const std::optional<std::u16string_view> fragment = HeaderFragment(text, decided);
    if (decided || prefix->Whole) {
      if (!fragment) return std::nullopt;
      return std::u16string(*fragment);
    }
  }
  return std::nullopt;
}

}  // namespace

template <class TValueOf>
void TIndependentConfigList::ReadFields(TIndependentConfigItem& item, const TValueOf& value) {
  item.FCreator = value(kCreator);
  item.FCategory = value(kCategory);
  item.FData = value(kData);
  item.FDateCreated = ReadDate(value(kDateCreated));
  item.FDateModified = ReadDate(value(kDateModified));
  item.FName = value(kName);
  item.FSource = value(kSource);
  item.FTitle = value(kTitle);
  item.FVersion = TextToInt32(value(kVersion)).value_or(kConfigFileVersion);
  item.FSubject = value(kSubject);
}

TIndependentConfigList::TIndependentConfigList() : FHash(kHashSize), FIni(std::make_unique<TQXConfigListMemIni>()) {}

TIndependentConfigList::~TIndependentConfigList() = default;

void TIndependentConfigList::Assign(const TIndependentConfigList& source) {
  if (&source == this) return;
  Clear();
  for (const auto& item : source.FList) AddNewFrom(*item);
  AfterSort();
}

void TIndependentConfigList::Clear() {
  FHash.Clear();
  FList.clear();
}

void TIndependentConfigList::SetItems(int index, std::unique_ptr<TIndependentConfigItem> item) {
  // A stale index entry would answer the new item under the old one's name.
  item->FOwner = this;
  FList.at(index) = std::move(item);
  AfterSort();
}

std::unique_ptr<TIndependentConfigItem> TIndependentConfigList::New() { return CreateItem(); }

std::unique_ptr<TIndependentConfigItem> TIndependentConfigList::CreateItem() {
  return std::make_unique<TIndependentConfigItem>(this);
}

TIndependentConfigItem& TIndependentConfigList::Add(std::unique_ptr<TIndependentConfigItem> item) {
  Adopt(std::move(item));
  IndexItem(Count() - 1);
  return *FList.back();
}

void TIndependentConfigList::Adopt(std::unique_ptr<TIndependentConfigItem> item) {
  item->FOwner = this;
  FList.push_back(std::move(item));
  FIsDirty = true;
}

TIndependentConfigItem& TIndependentConfigList::AddNewFrom(const TIndependentConfigItem& item) {
  std::unique_ptr<TIndependentConfigItem> copy = New();
  copy->Assign(item);
  return Add(std::move(copy));
}

void TIndependentConfigList::Delete(const TIndependentConfigItem& item) {
  const auto found = std::find_if(FList.begin(), FList.end(), [&](const auto& each) { return each.get() == &item; });
  if (found == FList.end()) return;
  FList.erase(found);
  // Rebuilt rather than patched: another item of the same name, hidden until
  // now, must become findable.
  AfterSort();
  FIsDirty = true;
}

void TIndependentConfigList::Delete(std::u16string_view name) {
  if (const TIndependentConfigItem* item = FindByName(name)) Delete(*item);
}

TIndependentConfigItem* TIndependentConfigList::FindByName(std::u16string_view name) const {
  THashData position = 0;
  if (!FHash.Find(platform::LowerCaseText(name), position)) return nullptr;
  return FList[static_cast<size_t>(position)].get();
}

void TIndependentConfigList::GetCategories(TStringList& categories) const {
  std::vector<std::u16string> texts = categories.Lines();
  for (const auto& item : FList) texts.push_back(item->Category());
  std::vector<std::wstring> keys = SortByText(texts, [](const std::u16string& text) -> const std::u16string& {
    return text;
  });
  categories.Clear();
  for (size_t i = 0; i < texts.size(); ++i)
    if (i == 0 || keys[i] != keys[i - 1]) categories.Add(std::move(texts[i]));
}

std::unique_ptr<TIndependentConfigItem> TIndependentConfigList::LoadFileDesc(const std::u16string& cfgFileName,
                                                                             TXmlDocument& xml) {
  // The body is never parsed, nor even read: a listing must not stall on a
  // large or hostile file in the folder.
  const std::optional<std::u16string> header = ReadHeaderText(cfgFileName);
  if (!header || !XmlFromText(xml, *header)) return nullptr;
  const TXmlNode desc = DocumentRoot(xml);
  if (!IsElement(desc, u"Desc")) return nullptr;
  std::unique_ptr<TIndependentConfigItem> item = New();
  ReadFields(*item, [&](TListingKey key) { return AttributeValue(desc, kListingKeys[key]); });
  item->FName = GetFileNameWithoutExt(cfgFileName);
  return item;
}

void TIndependentConfigList::LoadFromFile(const std::u16string& fileName) {
  std::string text;
  if (!ReadDataFile(fileName, text, true)) throw CreateConfigFileLoadError(fileName);
  // The items straight from the text, without a copy of its lines.
  std::vector<std::unique_ptr<TIndependentConfigItem>> items;
  const bool index = TQXConfigListMemIni::ReadSections(text, [&](const TQXConfigListMemIni::TSectionLines& lines) {
    std::unique_ptr<TIndependentConfigItem> item = New();
    ReadFields(*item, TSectionValues(lines));
    items.push_back(std::move(item));
  });
  if (index) {
    Clear();
    for (std::unique_ptr<TIndependentConfigItem>& item : items) Add(std::move(item));
    FIsDirty = false;
  } else {
    // A listing cut short would lose its last items for good once rewritten.
    TXmlDocument xml;
    const bool complete = XmlFromText(xml, Utf8ToWide(text));
    const TXmlNode root = DocumentRoot(xml);
    if (!complete || !root || !IsValidRoot(root)) throw CreateConfigFileLoadError(fileName);
    Clear();
    for (const TXmlNode child : root.children()) {
      if (!IsElement(child, u"Item")) continue;
      std::unique_ptr<TIndependentConfigItem> item = New();
      ReadFields(*item, [&](TListingKey key) { return AttributeValue(child, kListingKeys[key]); });
      Add(std::move(item));
    }
    FIsDirty = false;
    // The listing stays readable as it is when it cannot be rewritten.
    WriteIndex(fileName);
  }
  FileNameChanged(fileName);
}

void TIndependentConfigList::SaveToFile(const std::u16string& fileName) {
  if (!WriteIndex(fileName)) throw CreateConfigFileSaveError(fileName);
  FileNameChanged(fileName);
}

bool TIndependentConfigList::WriteIndex(const std::u16string& fileName) {
  FIni->Clear();
  for (const auto& item : FList) WriteFields(*item, FIni->AddSection());
  return FIni->SaveToFile(fileName);
}

void TIndependentConfigList::LoadFromFolder(const std::u16string& folder, const std::u16string& extension) {
  const std::vector<std::u16string> names = platform::FindFiles(folder, extension);
  if (names.empty()) {
    Clear();
    return;
  }
  ResetItems();
  TXmlDocument xml;
  for (const std::u16string& name : names) {
    std::unique_ptr<TIndependentConfigItem> item = LoadFileDesc(folder + name, xml);
    // Indexed once by the sort rather than once per item.
    if (AcceptItem(item.get())) Adopt(std::move(item));
  }
  Sort();
}

void TIndependentConfigList::MoveToFront(const std::function<bool(const TIndependentConfigItem&)>& first) {
  size_t front = 0;
  bool moved = false;
  for (size_t i = 0; i < FList.size(); ++i) {
    if (!first(*FList[i])) continue;
    if (i != front) {
      std::rotate(FList.begin() + static_cast<ptrdiff_t>(front), FList.begin() + static_cast<ptrdiff_t>(i),
                  FList.begin() + static_cast<ptrdiff_t>(i) + 1);
      moved = true;
    }
    ++front;
  }
  if (moved) AfterSort();
}

void TIndependentConfigList::Sort() {
  SortByText(FList, [](const std::unique_ptr<TIndependentConfigItem>& item) -> const std::u16string& {
    return item->Name();
  });
  AfterSort();
}

void TIndependentConfigList::AfterSort() {
  FHash.Clear();
  for (int i = 0; i < Count(); ++i) IndexItem(i);
}

void TIndependentConfigList::IndexItem(int position) {
  FHash.Add(platform::LowerCaseText(FList[static_cast<size_t>(position)]->Name()), position);
}

}  // namespace corvela

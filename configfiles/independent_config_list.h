// The listing of one folder of configuration files: the headers of its
// documents, kept in an index file ("index.dat") so that the folder need not
// be read on every start, and looked up by name ignoring letter case.
//
// The index file is a TQXConfigListMemIni text with one section per item in
// list order; lines with empty text values are left out:
//
//   [Item]
//   Creator=...  Category=...  Data=...  (only if not empty)
//   DateCreated=2024-05-06 07:08:09
//   DateModified=2024-05-06
//   Name=APA
//   Source=...   (only if not empty)
//   Title=APA
//   Version=200
//   Subject=...  (only if not empty)
//
// An older listing, an XML document whose "Item" elements carry the same
// keys as attributes, is still read and rewritten as an index at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configfiles/config_list_mem_ini.h"
#include "configfiles/independent_config_item.h"
#include "persistence/collection.h"
#include "persistence/xml_document.h"
#include "util/hash_map.h"

namespace corvela {

class TIndependentConfigList {
 public:
  // Buckets of the name index.
  static constexpr uint32_t kHashSize = 4093;
  // Folder scans read at most this much of a file looking for its header; a
  // header that does not end within it is taken as missing.
  static constexpr size_t kMaxHeaderRead = 1024 * 1024;

  TIndependentConfigList();
  virtual ~TIndependentConfigList();
  TIndependentConfigList(const TIndependentConfigList&) = delete;
  TIndependentConfigList& operator=(const TIndependentConfigList&) = delete;

  // Copies of the source's items, in its order.
  void Assign(const TIndependentConfigList& source);
  void Clear();
  int Count() const { return static_cast<int>(FList.size()); }
  TIndependentConfigItem& Items(int index) const { return *FList.at(index); }
  // Puts `item` at that position, freeing the item that was there; the name
  // index follows.
  void SetItems(int index, std::unique_ptr<TIndependentConfigItem> item);
  bool IsDirty() const { return FIsDirty; }

  // A new item of this list's class, not yet added.
  std::unique_ptr<TIndependentConfigItem> New();
  // Appends the item and indexes it by name; marks the list dirty.
  TIndependentConfigItem& Add(std::unique_ptr<TIndependentConfigItem> item);
  TIndependentConfigItem& AddNewFrom(const TIndependentConfigItem& item);
  // Deletes this very item, also when another item shares its name; an item
  // of another list is ignored.
  void Delete(const TIndependentConfigItem& item);
  // Deletes the item found by that name; an unknown name is ignored.
  void Delete(std::u16string_view name);
  // The item of that name, letter case ignored; of two items sharing a name,
  // the one added or sorted last.
  TIndependentConfigItem* FindByName(std::u16string_view name) const;

  // Adds every item's category (the empty one too) to `categories`, which is
  // then sorted ignoring case, each text once.
  void GetCategories(TStringList& categories) const;

  // The header of a configuration file as a new item, reading only the start
  // of the file and parsing only its "Desc" element into `xml`; nothing when
  // the file has no readable header.
  std::unique_ptr<TIndependentConfigItem> LoadFileDesc(const std::u16string& cfgFileName, TXmlDocument& xml);

  // Reads an index file, or an older listing that is then rewritten as an
  // index. The load error names the file when it cannot be read or holds
  // neither; the list is then unchanged. Clears IsDirty.
  void LoadFromFile(const std::u16string& fileName);
  // Writes the index file; the save error names the file when it cannot be
  // written, and the old file stays. IsDirty is left alone.
  void SaveToFile(const std::u16string& fileName);

  // Orders the items by name, letter case ignored, by the user's locale;
  // items of equal names keep their order.
  void Sort();
  // Rebuilds the name index after the items were reordered.
  void AfterSort();

 protected:
  virtual void ResetItems() { Clear(); }
  virtual bool AcceptItem(const TIndependentConfigItem* item) const { return item != nullptr; }
  virtual std::unique_ptr<TIndependentConfigItem> CreateItem();
  // Whether `root` is the root element of an older listing of this class.
  virtual bool IsValidRoot(TXmlNode /*root*/) const { return true; }
  // After every load from and save to a file, with the full path.
  virtual void FileNameChanged(const std::u16string& /*fileName*/) {}

  // Lists the files of `folder` (ending with a separator) whose names end
  // with `extension` (with its dot), sorted by name; files without a
  // readable header are left out. A folder without such files gives an
  // empty list.
  void LoadFromFolder(const std::u16string& folder, const std::u16string& extension);
  // Moves the items for which `first` holds ahead of the others, both groups
  // keeping their order; the name index is rebuilt only when an item moved.
  void MoveToFront(const std::function<bool(const TIndependentConfigItem&)>& first);

 private:
  // Fills the item's fields from `value(key)` of each listing key.
  template <class TValueOf>
  static void ReadFields(TIndependentConfigItem& item, const TValueOf& value);
  bool WriteIndex(const std::u16string& fileName);
  // Add, but the name index is left to the caller.
  void Adopt(std::unique_ptr<TIndependentConfigItem> item);
  void IndexItem(int position);

  bool FIsDirty = false;
  TCustomHashMap FHash;
  std::unique_ptr<TQXConfigListMemIni> FIni;
  std::vector<std::unique_ptr<TIndependentConfigItem>> FList;
};

}  // namespace corvela

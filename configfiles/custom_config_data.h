// The current user's usage data of one kind of configuration file:
// favourite, pinned, use count and last use per file name, kept in the
// kind's "user.dat":
//
//   <QXConfigData><Item Name="APA" Favorite="1" LastUse="2024-05-01T10:20:30.123"
//     Used="3" Pinned="1"/></QXConfigData>
//
// with only the values that are set, one Item per file in name order, stored
// as every configuration file is.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "configfiles/cfg_file_info.h"
#include "persistence/xml_document.h"
#include "util/date_time.h"

namespace corvela {

class TQXCustomConfigListData;

// The usage of one file. The shared empty record (EmptyItemData) stands for
// every name without a record and ignores changes.
class TQXCustomConfigItemData {
 public:
  explicit TQXCustomConfigItemData(TQXCustomConfigListData* owner) : FOwner(owner) {}
  TQXCustomConfigItemData(const TQXCustomConfigItemData&) = delete;
  TQXCustomConfigItemData& operator=(const TQXCustomConfigItemData&) = delete;

  // Takes the four values through the setters.
  void Assign(const TQXCustomConfigItemData& source);

  bool Favorite() const { return FFavorite; }
  TDateTime LastUse() const { return FLastUse; }
  bool Pinned() const { return FPinned; }
  int UsedCount() const { return FUsedCount; }
  // A change marks the owning data dirty; the shared empty record keeps its values.
  void SetFavorite(bool value);
  void SetLastUse(TDateTime value);
  void SetPinned(bool value);
  void SetUsedCount(int value);

  // Nothing recorded (always true for the shared empty record).
  bool IsEmpty() const;

 private:
  friend class TQXCustomConfigListData;
  friend TQXCustomConfigItemData& EmptyItemData();
  TQXCustomConfigItemData(TQXCustomConfigListData* owner, bool nullData) : FNullData(nullData), FOwner(owner) {}
  template <class T>
  void Set(T& field, T value);

  bool FFavorite = false;
  bool FNullData = false;
  TQXCustomConfigListData* FOwner;
  bool FPinned = false;
  int FUsedCount = 0;
  TDateTime FLastUse = 0;
};

// The shared empty record, made on first use.
TQXCustomConfigItemData& EmptyItemData();

class TQXCustomConfigListData {
 public:
  // `owner`: the descriptor of the kind whose user list owns the data, which
  // places "user.dat"; without one the data is never loaded or saved.
  explicit TQXCustomConfigListData(const TCfgFileInfoMatrix* owner);
  ~TQXCustomConfigListData();
  TQXCustomConfigListData(const TQXCustomConfigListData&) = delete;
  TQXCustomConfigListData& operator=(const TQXCustomConfigListData&) = delete;

  int Count() const { return static_cast<int>(FList.size()); }
  bool IsDirty() const { return FIsDirty; }

  // The record of `name` (letter case ignored), made when there is none.
  TQXCustomConfigItemData& Add(std::u16string_view name);
  // The record of `name`, or the shared empty record.
  TQXCustomConfigItemData& GetItems(std::u16string_view name);
  // By position in name order; the shared empty record outside the list.
  TQXCustomConfigItemData& GetItemFromIndex(int index);
  const std::u16string& Names(int index) const { return FList.at(static_cast<size_t>(index)).Name; }
  void Delete(std::u16string_view name);
  void Clear();
  void Assign(const TQXCustomConfigListData& source);

  // The owner's "user.dat"; a missing file is empty data.
  void Load();
  // A file that cannot be read or holds no complete usage document raises
  // the load error (one the storage cannot decipher, the storage's error)
  // and leaves the data as it was.
  void LoadFromFile(const std::u16string& fileName);
  // Into the owner's data folder, made when missing.
  void Save();
  // Records that hold nothing are dropped first (and freed: references to
  // them end here). A file that the last load could not read is first kept
  // as the file + ".broken"; when its bytes cannot be kept, or the write
  // fails, the save error is raised, the file stays as it was and the data
  // dirty.
  void SaveToFile(const std::u16string& fileName);

 private:
  friend class TQXCustomConfigItemData;
  struct TEntry {
    std::u16string Name;
    std::unique_ptr<TQXCustomConfigItemData> Data;
  };
  // The first entry whose name does not sort before `name`.
  std::vector<TEntry>::iterator LowerBound(std::u16string_view name);
  TEntry* Find(std::u16string_view name);
  // The entries of a usage document, in name order; the later Item of a
  // name repeated in another letter case gives the values.
  std::vector<TEntry> ReadEntries(TXmlNode root);
  // Copies the bytes of FDamagedFile to its ".broken" file.
  void KeepDamagedFile() const;

  bool FIsDirty = false;
  std::vector<TEntry> FList;
  const TCfgFileInfoMatrix* FOwner;
  std::unique_ptr<TXmlDocument> FXML;
  // The file of a failed load, until a save keeps its bytes aside.
  std::u16string FDamagedFile;
};

}  // namespace corvela

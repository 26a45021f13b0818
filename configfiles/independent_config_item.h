// One entry of a folder listing of configuration files: the header of a file
// without its body, so that a folder can be listed without reading every
// document.
#pragma once

#include <string>

#include "configfiles/independent_config_file.h"
#include "util/date_time.h"

namespace corvela {

class TIndependentConfigList;

class TIndependentConfigItem {
 public:
  // `owner` is the listing that holds the item; it is not owned.
  explicit TIndependentConfigItem(TIndependentConfigList* owner = nullptr) : FOwner(owner) {}
  virtual ~TIndependentConfigItem() = default;
  TIndependentConfigItem(const TIndependentConfigItem&) = delete;
  TIndependentConfigItem& operator=(const TIndependentConfigItem&) = delete;

  // Copies every field but the owner: the copy stays in its own listing.
  virtual void Assign(const TIndependentConfigItem& source);
  // Takes the header of a loaded file (its Memo and DependedModule are not
  // listed).
  TIndependentConfigItem& Synchronize(const TIndependentConfigFile& cfgFile);

  TIndependentConfigList* Owner() const { return FOwner; }
  bool IsGroupHeader() const { return FIsGroupHeader; }
  void SetIsGroupHeader(bool value) { FIsGroupHeader = value; }
  const std::u16string& Category() const { return FCategory; }
  const std::u16string& Creator() const { return FCreator; }
  const std::u16string& Data() const { return FData; }
  TDateTime DateCreated() const { return FDateCreated; }
  TDateTime DateModified() const { return FDateModified; }
  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& value) { FName = value; }
  const std::u16string& Source() const { return FSource; }
  const std::u16string& Title() const { return FTitle; }
  void SetTitle(const std::u16string& value) { FTitle = value; }
  int Version() const { return FVersion; }
  const std::u16string& Subject() const { return FSubject; }
  void SetSubject(const std::u16string& value) { FSubject = value; }

 private:
  // The listing sets the owner on adding and reads the fields from its files.
  friend class TIndependentConfigList;

  TIndependentConfigList* FOwner;
  // Marks a heading row of a list display; never stored.
  bool FIsGroupHeader = false;
  std::u16string FCategory;
  std::u16string FCreator;
  std::u16string FData;
  TDateTime FDateCreated = 0;
  TDateTime FDateModified = 0;
  std::u16string FName;
  std::u16string FSource;
  std::u16string FTitle;
  int FVersion = kConfigFileVersion;
  std::u16string FSubject;
};

}  // namespace corvela

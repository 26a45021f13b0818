// An entry of a kind's listing that can hold its loaded file and shows the
// current user's usage of that file (favourite, pinned, use count, last use).
#pragma once

#include <memory>

#include "configfiles/custom_config_data.h"
#include "configfiles/custom_config_file.h"
#include "configfiles/independent_config_item.h"

namespace corvela {

class TQXCustomConfigList;

class TQXCustomConfigItem : public TIndependentConfigItem {
 public:
  using TIndependentConfigItem::TIndependentConfigItem;

  // The listing of the kind; nothing for an item outside one.
  TQXCustomConfigList* Owner() const;

  // Shared so that a user of the loaded file (the current theme) keeps it
  // alive after the item has let it go.
  const std::shared_ptr<TQXCustomConfigFile>& CfgFile() const { return FCfgFile; }
  void SetCfgFile(std::shared_ptr<TQXCustomConfigFile> value) { FCfgFile = std::move(value); }

  // From the kind's usage data; false or zero without an owner or a record.
  bool Favorite() const { return Usage().Favorite(); }
  TDateTime LastUse() const { return Usage().LastUse(); }
  bool Pinned() const { return Usage().Pinned(); }
  int UsedCount() const { return Usage().UsedCount(); }
  // Makes the record of the name when there is none; ignored without an owner.
  void SetFavorite(bool value) { UsageToChange().SetFavorite(value); }
  void SetLastUse(TDateTime value) { UsageToChange().SetLastUse(value); }
  void SetPinned(bool value) { UsageToChange().SetPinned(value); }
  void SetUsedCount(int value) { UsageToChange().SetUsedCount(value); }

 private:
  TQXCustomConfigItemData& Usage() const;
  TQXCustomConfigItemData& UsageToChange() const;

  std::shared_ptr<TQXCustomConfigFile> FCfgFile;
};

}  // namespace corvela

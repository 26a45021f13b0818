/*
 * Finds an item's usage in its kind's cached usage data by the item's name. Reads go through
 * GetItems, which makes no record, and changes go through Add, which does. An item outside a
 * listing gets the shared empty record.
 */
#include "configfiles/custom_config_item.h"

#include "configfiles/custom_config_list.h"

namespace corvela {

TQXCustomConfigList* TQXCustomConfigItem::Owner() const {
  return dynamic_cast<TQXCustomConfigList*>(TIndependentConfigItem::Owner());
}

TQXCustomConfigItemData& TQXCustomConfigItem::Usage() const {
  const TQXCustomConfigList* owner = Owner();
  if (!owner) return EmptyItemData();
  return TQXCustomConfigList::InstanceData(owner->CfgFileType()).GetItems(Name());
}

TQXCustomConfigItemData& TQXCustomConfigItem::UsageToChange() const {
  const TQXCustomConfigList* owner = Owner();
  if (!owner) return EmptyItemData();
  return TQXCustomConfigList::InstanceData(owner->CfgFileType()).Add(Name());
}

}  // namespace corvela

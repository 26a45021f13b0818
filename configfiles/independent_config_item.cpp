/*
 * Copies listing fields into an item, either from another item (Assign) or from a loaded file's
 * header (Synchronize); Synchronize leaves the group-header mark unchanged.
 */
#include "configfiles/independent_config_item.h"

namespace corvela {

void TIndependentConfigItem::Assign(const TIndependentConfigItem& source) {
  FIsGroupHeader = source.FIsGroupHeader;
  FCategory = source.FCategory;
  FCreator = source.FCreator;
  FData = source.FData;
  FDateCreated = source.FDateCreated;
  FDateModified = source.FDateModified;
  FName = source.FName;
  FSource = source.FSource;
  FTitle = source.FTitle;
  FVersion = source.FVersion;
  FSubject = source.FSubject;
}

TIndependentConfigItem& TIndependentConfigItem::Synchronize(const TIndependentConfigFile& cfgFile) {
  FCreator = cfgFile.Creator();
  FCategory = cfgFile.Category();
  FData = cfgFile.Data();
  FDateCreated = cfgFile.DateCreated();
  FDateModified = cfgFile.DateModified();
  FName = cfgFile.Name();
  FSource = cfgFile.Source();
  FTitle = cfgFile.Title();
  // Version() gives the file's class CurrentVersion when the file has no version yet, so a new
  // base-class file lists as 200.
  FVersion = cfgFile.Version();
  FSubject = cfgFile.Subject();
  return *this;
}

}  // namespace corvela

/*
 * Builds the update-protocol folder names of each kind from its descriptor.
 */
#include "configfiles/config_file_type.h"

#include "configfiles/cfg_file_info_matrices.h"

namespace corvela {

std::u16string CfgFileTypeRelPath(TQXConfigFileType kind) {
  if (kind == TQXConfigFileType::cftUnknown) return u"Config\\";
  return CfgFileInfoMatrices(kind).RelPath();
}

std::u16string CfgFileTypeRelPathVolumes(TQXConfigFileType kind) {
  std::u16string path = CfgFileTypeRelPath(kind);
  // Inserts before the trailing backslash, so "Styles\" becomes "Styles.Volumes\".
  path.insert(path.size() - 1, u".Volumes");
  return path;
}

}  // namespace corvela

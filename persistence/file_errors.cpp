/*
 * Builds translated error messages that name the failing path, one factory for each file
 * operation.
 */
#include "persistence/file_errors.h"

#include "util/format.h"
#include "util/translate.h"

namespace corvela {

std::u16string ConfigBrokenMessage(const std::u16string& path) {
  // The text is translated first and the path is filled in afterwards, so the translation must
  // keep the placeholder.
  return Format(Translate(u"Config file broken:\r\n\r\n%s\r\n\r\nyou need to reinstall"), {path});
}

// Shares its text with ConfigBrokenMessage, so a broken file reports the same message whether this
// error or a failed restore ends the load.
EDecodeFileError::EDecodeFileError(const std::u16string& path) : Exception(ConfigBrokenMessage(path)) {}

EFileError CreateLoadFileError(const std::u16string& path) {
  return EFileError(Format(Translate(u"Load file failed: \"%s\""), {path}));
}

EFileError CreateSaveFileError(const std::u16string& path) {
  return EFileError(
      Format(Translate(u"File Save Error: \"%s\" - Insufficient permissions or excessively long file path."), {path}));
}

EFileError CreateDeleteFileError(const std::u16string& path) {
  return EFileError(Format(Translate(u"Delete file failed: \"%s\", maybe you do not have permission"), {path}));
}

EDirectoryError CreateCreateDirError(const std::u16string& path) {
  return EDirectoryError(Format(Translate(u"Create directory failed: \"%s\", maybe you do not have permission"), {path}));
}

}  // namespace corvela

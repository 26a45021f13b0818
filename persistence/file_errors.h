// Errors of file operations. The storage functions report failure by their
// result; callers raise these with the factory of the failed operation.
#pragma once

#include <string>

#include "util/exception.h"

namespace corvela {

class EFileSystemError : public Exception {
 public:
  using Exception::Exception;
};

class EFileError : public EFileSystemError {
 public:
  using EFileSystemError::EFileSystemError;
};

class EDirectoryError : public EFileSystemError {
 public:
  using EFileSystemError::EFileSystemError;
};

// "Config file broken:" ... "you need to reinstall", naming the file.
std::u16string ConfigBrokenMessage(const std::u16string& path);

// A settings file that can be neither deciphered nor restored.
class EDecodeFileError : public Exception {
 public:
  explicit EDecodeFileError(const std::u16string& path);
};

EFileError CreateLoadFileError(const std::u16string& path);
EFileError CreateSaveFileError(const std::u16string& path);
EFileError CreateDeleteFileError(const std::u16string& path);
EDirectoryError CreateCreateDirError(const std::u16string& path);

}  // namespace corvela

// The error of every failed publish or serve step; its message goes to the
// console as it is.
#pragma once

#include <filesystem>
#include <string>

#include "util/exception.h"
#include "util/unicode.h"

namespace corvela::update_server {

class EUpdateServer : public Exception {
 public:
  explicit EUpdateServer(const std::string& message) : Exception(NativeToWide(message)) {}
};

// The path in double quotes, for messages.
inline std::string Quoted(const std::filesystem::path& path) {
  std::string text(1, '"');
  return text.append(path.string()).append(1, '"');
}

}  // namespace corvela::update_server

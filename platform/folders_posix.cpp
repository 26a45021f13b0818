// Folder names on Linux: the XDG base folders stand in for the roaming
// application-data and personal-documents folders.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "util/unicode.h"

namespace corvela::platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// HOME wins even when it differs from the password database; otherwise the entry for the real user
// id is used, and a lookup that fails or does not fit the 16 KiB buffer gives an empty path.
std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16 * 1024);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "";
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* belowHome) {
  std::string value = Environment(variable);
  // A relative value is ignored. With HOME=/home/a and no XDG_DATA_HOME the result is
  // /home/a/.local/share.
  if (!value.empty() && value.front() == '/') return value;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/" + belowHome;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::u16string ProgramFilePath() {
  std::vector<char> buffer(256);
  for (;;) {
    // readlink does not end the text with a zero byte, and a length equal to the buffer may be cut
    // short, so the buffer doubles (256, 512, …) until the link fits.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return u"";
    if (static_cast<size_t>(length) < buffer.size()) return NativeToWide(std::string_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string SpecialFolderPath(TSpecialFolder folder) {
  const std::string path = folder == TSpecialFolder::sfAppData ? XdgFolder("XDG_DATA_HOME", ".local/share")
                                                               : XdgFolder("XDG_DOCUMENTS_DIR", "Documents");
  return NativeToWide(WithoutTrailingSlashes(path));
}

std::u16string TempFolderPath() {
  // "/var/tmp//" becomes "/var/tmp" and then "/var/tmp/"; an unset TMPDIR gives "/tmp/", and "/"
  // stays "/".
  std::string folder = WithoutTrailingSlashes(Environment("TMPDIR"));
  if (folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  return NativeToWide(folder);
}

std::u16string UserIdText() { return NativeToWide(std::to_string(::geteuid())); }

}  // namespace corvela::platform

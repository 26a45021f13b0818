/*
 * Decides which file names a repository accepts, and splits language variants into a base name and
 * a language code. NameProblem returns an empty string for an acceptable name and a reason
 * otherwise. The language helpers convert to UTF-16 and defer to the updater's language-file
 * rules.
 */
#include "tools/update_server/file_names.h"

#include <algorithm>

#include "updater/cfg_file_update_downloader.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela::update_server {
namespace {

// Characters that separate paths or that a Windows file name cannot hold.
bool IsForbidden(char16_t c) {
  // Refuses control characters below 0x20 and DEL.
  return c < 0x20 || c == 0x7F || std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos;
}

// Names that Windows takes for devices, whatever their extension.
bool IsDeviceName(std::u16string_view name) {
  // Only the part before the first dot counts: "nul.txt" and "COM1.qxs" are devices. "COM0" fails
  // the digit range, and "COM10" is too long to be one.
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (SameText(stem, device)) return true;
  return stem.size() == 4 && (StartsText(stem, u"COM") || StartsText(stem, u"LPT")) && stem[3] >= u'1' &&
         stem[3] <= u'9';
}

}  // namespace

std::string NameProblem(std::string_view name) {
  const std::u16string wide = NativeToWide(name);
  // A name whose conversion does not survive the round trip back unchanged is refused as invalid
  // UTF-8.
  if (WideToNative(wide) != name) return "is not valid UTF-8";
  if (wide.empty() || wide == u"." || wide == u".." || std::any_of(wide.begin(), wide.end(), IsForbidden) ||
      wide.back() == u' ' || wide.back() == u'.' || IsDeviceName(wide))
    return "is not a plain file name";
  // An update-list line names a file with a three-character extension.
  if (wide.size() < 5 || wide[wide.size() - 4] != u'.') return "has no three-character extension";
  return "";
}

std::optional<TLangVariant> SplitLangVariant(std::string_view name) {
  // Uses the last dot and the first underscore. "APA_de.qxs" gives base "APA.qxs" and code "de".
  // An empty code, or an underscore after the dot, gives nothing. So does a base that
  // IsLangSpecificName rejects.
  const size_t dot = name.rfind('.');
  const size_t underscore = name.find('_');
  if (dot == std::string_view::npos || underscore == std::string_view::npos || underscore + 1 >= dot)
    return std::nullopt;
  TLangVariant variant{std::string(name.substr(0, underscore)).append(name.substr(dot)),
                       std::string(name.substr(underscore + 1, dot - underscore - 1))};
  if (!IsLangSpecificName(variant.BaseName)) return std::nullopt;
  return variant;
}

std::string LangVariantName(std::string_view baseName, std::string_view langCode) {
  return WideToNative(LangSpecificFileName(NativeToWide(baseName), NativeToWide(langCode)));
}

bool IsLangSpecificName(std::string_view name) { return IsLangSpecificFile(NativeToWide(name)); }

}  // namespace corvela::update_server

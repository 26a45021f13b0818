// Which file names a repository takes, and the language variants of the
// settings files that the server keeps per language.
//
// A file named like "SysConfig_en.dat" (one of the client's language-
// specific names with "_" and a language code before the extension) is the
// "en" variant of "SysConfig.dat": lists show the base name once, and a
// client asking for "SysConfig_en.dat" gets the variant, or the base file
// while that language has no variant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvela::update_server {

// Why `name` (UTF-8, without folder) cannot be published; empty when it can.
// Taken are plain file names that are valid on the clients' systems and
// that an update-list line can carry (a three-character extension).
std::string NameProblem(std::string_view name);

struct TLangVariant {
  std::string BaseName;  // "SysConfig.dat"
  std::string LangCode;  // "en"
};

// The base name and language of a variant name; nothing for other names.
std::optional<TLangVariant> SplitLangVariant(std::string_view name);
// "SysConfig.dat" and "en" give "SysConfig_en.dat".
std::string LangVariantName(std::string_view baseName, std::string_view langCode);
bool IsLangSpecificName(std::string_view name);

}  // namespace corvela::update_server

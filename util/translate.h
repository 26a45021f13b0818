// Every user-facing text passes through Translate, which looks it up in the
// message catalogue of the user's language.
//
// Each text domain has one catalogue, `<folder><domain><extension>`, which
// the language module names at start-up and which holds the language that
// the update installed. A catalogue is loaded on the first lookup in its
// domain; a missing, damaged or foreign-charset catalogue leaves the texts
// of its domain as written, and is not looked for again until the source
// is set anew. Lookups may come from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvela {

// The text in the program's own (default) text domain.
std::u16string Translate(std::u16string_view text);
// The text in the catalogue of `domain` ("FieldDefsTrans" for field titles).
std::u16string TranslateInDomain(std::u16string_view domain, std::u16string_view text);

// Makes `domain` the one Translate looks in; empty leaves texts as written.
void SetDefaultTextDomain(std::u16string_view domain);

// The catalogue bytes in their compiled form, or nothing when the file is
// missing or cannot be turned into them.
using TCatalogueReader = std::function<std::optional<std::string>(const std::u16string& path)>;

// Where catalogues are read from; forgets those loaded before.
void SetCatalogueSource(std::u16string_view folder, std::u16string_view extension, TCatalogueReader reader);
// Forgets the source and every loaded catalogue: texts come back as written.
void ClearCatalogueSource();

}  // namespace corvela

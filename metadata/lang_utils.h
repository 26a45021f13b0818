// The language module: points the translation layer at the catalogues in
// the configuration folder ("<domain>.dat", such as "FieldDefsTrans.dat"),
// which the update installs for the user's language.
#pragma once

#include <optional>
#include <string>

namespace corvela {

void StartLangUtilsModule();
// Forgets the catalogues: texts come back as written.
void StopLangUtilsModule();

// The compiled catalogue bytes of an installed catalogue file, which holds
// them either plain, as msgfmt writes them, or in the enciphered storage
// form of installed files; nothing when the file is missing, larger than a
// catalogue may be, or neither.
std::optional<std::string> ReadCatalogueFile(const std::u16string& path);

}  // namespace corvela

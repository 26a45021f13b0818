// Every user-facing text passes through Translate, which looks it up in the
// message catalogue of the user's language. No catalogue is loaded yet, so
// texts come back as written.
#pragma once

#include <string>
#include <string_view>

namespace corvela {

// The text in the program's own text domain.
std::u16string Translate(std::u16string_view text);
// The text in the catalogue of `domain` ("FieldDefsTrans" for field titles).
std::u16string TranslateInDomain(std::u16string_view domain, std::u16string_view text);

}  // namespace corvela

#include "util/translate.h"

namespace corvela {

std::u16string Translate(std::u16string_view text) { return std::u16string(text); }

std::u16string TranslateInDomain(std::u16string_view, std::u16string_view text) { return std::u16string(text); }

}  // namespace corvela

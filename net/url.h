// URL texts: resolving links against the page they came from, and encoding
// URL components.
#pragma once

#include <string>
#include <string_view>

namespace corvela {

// Without blanks and control characters at both ends and without any CR or LF.
std::u16string FixURL(std::u16string_view url);

// `url` resolved against `base`: absolute URLs as they are, "//host/..." with
// the base's scheme, "/path" on the base's host, anything else beside the
// base's last path segment. Dot segments are kept. A base without scheme
// leaves `url` unchanged.
std::u16string ExpandURL(std::u16string_view url, std::u16string_view base);

// `url` as a Referer may name it: without user name, password and fragment.
std::u16string RefererURL(std::u16string_view url);

// `text` as one URL component: letters, digits and ! $ ' ( ) * - . @ _ stay,
// everything else becomes "%XX" escapes of its UTF-8 bytes (a blank "%20").
std::u16string EncodeURLParam(std::u16string_view text);

}  // namespace corvela

// Conversions between wide text (UTF-16) and bytes.
//
// The stored form of settings text is CESU-8: every UTF-16 unit, surrogates
// included, becomes its own 1- to 3-byte sequence, so a supplementary-plane
// character takes 6 bytes. Reading is lenient and accepts both that form and
// standard UTF-8. Text handed to the operating system (paths, console,
// command-line arguments) uses standard UTF-8 instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvela {

// Wide text to the stored form (CESU-8).
std::string WideToUtf8(std::u16string_view text);

// Bytes to wide text. The lead byte decides the sequence length (1 to 6);
// continuation bytes are taken as they come and never read past the end of
// `bytes`. Values above U+FFFF become surrogate pairs; a value beyond the
// UTF-16 range, or a sequence cut short by the end, yields U+FFFD.
std::u16string Utf8ToWide(std::string_view bytes);

// Wide text to standard UTF-8 for the operating system; surrogate pairs are
// joined and a lone surrogate becomes U+FFFD.
std::string WideToNative(std::u16string_view text);

// Byte text from the operating system to wide text (same as Utf8ToWide).
inline std::u16string NativeToWide(std::string_view bytes) { return Utf8ToWide(bytes); }

}  // namespace corvela

// Windows code pages through iconv.
#include <iconv.h>

#include <cerrno>
#include <memory>

#include "platform/code_page.h"

namespace corvela::platform {
namespace {

std::string IconvName(unsigned codePage) {
  switch (codePage) {
    // 0 is the system's own code page, which is UTF-8 here.
    case 0:
    case 65001: return "UTF-8";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 936: return "GBK";
    case 950: return "BIG5";
    case 50220: return "ISO-2022-JP";
  }
  if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

struct TIconvClose {
  void operator()(void* cd) const { ::iconv_close(static_cast<iconv_t>(cd)); }
};
using TIconv = std::unique_ptr<void, TIconvClose>;

TIconv Open(const std::string& to, const std::string& from) {
  iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
  return TIconv(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// Runs the whole input through `cd`; an input unit it cannot take is
// skipped and `replacement` written instead.
std::string Convert(iconv_t cd, std::string_view input, size_t unit, std::string_view replacement) {
  std::string output(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t produced = 0;
  while (inLeft > 0) {
    char* out = output.data() + produced;
    size_t outLeft = output.size() - produced;
    const size_t result = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    produced = output.size() - outLeft;
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      output.resize(output.size() * 2);
    } else {
      // EILSEQ or an incomplete sequence at the end.
      const size_t skip = std::min(unit, inLeft);
      in += skip;
      inLeft -= skip;
      output.resize(produced);
      output += replacement;
      produced = output.size();
      output.resize(produced + inLeft * 2 + 16);
    }
  }
  // A stateful encoding (ISO-2022-JP) must end back in its initial shift
  // state, or text appended later is read in the wrong character set.
  for (;;) {
    char* out = output.data() + produced;
    size_t outLeft = output.size() - produced;
    const size_t result = ::iconv(cd, nullptr, nullptr, &out, &outLeft);
    produced = output.size() - outLeft;
    if (result != static_cast<size_t>(-1) || errno != E2BIG) break;
    output.resize(output.size() * 2 + 16);
  }
  output.resize(produced);
  return output;
}

}  // namespace

std::optional<std::u16string> CodePageToWide(std::string_view bytes, unsigned codePage) {
  TIconv cd = Open("UTF-16LE", IconvName(codePage));
  if (!cd) return std::nullopt;
  const std::string utf16 = Convert(static_cast<iconv_t>(cd.get()), bytes, 1, std::string_view("\xFD\xFF", 2));
  std::u16string text(utf16.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16[2 * i]) |
                                    static_cast<unsigned char>(utf16[2 * i + 1]) << 8);
  return text;
}

std::optional<std::string> WideToCodePage(std::u16string_view text, unsigned codePage) {
  TIconv cd = Open(IconvName(codePage), "UTF-16LE");
  if (!cd) return std::nullopt;
  std::string utf16;
  utf16.reserve(text.size() * 2);
  for (char16_t c : text) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  return Convert(static_cast<iconv_t>(cd.get()), utf16, 2, "?");
}

}  // namespace corvela::platform

// Pages the HTTP client turns into text: the reference decoder and the HTML
// renderer, on any text and on text escaped here, which must come back.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "net/html_text.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Printable ASCII and the blanks that collapse.
std::string PlainPart(std::string_view input) {
  std::string plain;
  for (char c : input)
    if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n') plain += c;
  return plain;
}

std::u16string Escaped(std::string_view plain) {
  std::u16string html;
  for (char c : plain) {
    if (c == '<') html += u"&lt;";
    else if (c == '>') html += u"&gt;";
    else if (c == '&') html += u"&amp;";
    else html += static_cast<char16_t>(c);
  }
  return html;
}

// Runs of blanks as one, none at either end.
std::u16string Collapsed(std::string_view plain) {
  std::u16string text;
  bool blank = false;
  for (char c : plain) {
    if (c == ' ' || c == '\t' || c == '\n') {
      blank = !text.empty();
      continue;
    }
    if (blank) text += u' ';
    blank = false;
    text += static_cast<char16_t>(c);
  }
  return text;
}

std::u16string CharacterReferences(std::u16string_view text) {
  std::u16string references;
  for (char16_t c : text) {
    char reference[9];
    std::snprintf(reference, sizeof reference, "&#x%04X;", static_cast<unsigned>(c));
    references += Utf8ToWide(reference);
  }
  return references;
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  const std::string_view bytes = fuzz::Bytes(data, size);
  const std::u16string text = Utf8ToWide(bytes);

  THtmlTextDecoder decoder;
  const std::u16string decoded = decoder.Execute(text);
  // Every reference stands for one code unit.
  FUZZ_CHECK(decoded.size() <= text.size());
  if (text.find_first_of(u"&\\") == std::u16string::npos) FUZZ_CHECK(decoded == text);
  else if (decoded.find_first_of(u"&\\") == std::u16string::npos) FUZZ_CHECK(decoder.Execute(CharacterReferences(decoded)) == decoded);

  THtmlPlainText renderer;
  const std::u16string rendered = renderer.Render(text);
  FUZZ_CHECK(rendered.empty() || (rendered.back() != u'\n' && rendered.back() != u'\r'));
  const std::string plain = PlainPart(bytes);
  FUZZ_CHECK(renderer.Render(u"<html><body><p>" + Escaped(plain) + u"</p></body></html>") == Collapsed(plain));
  return 0;
}

// Text out of web pages: character references and escapes decoded, and
// HTML rendered as plain text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace corvela {

// Replaces, in this order, "&#xHHHH;" (exactly four hexadecimal digits),
// "&#D;" (one to five decimal digits) and "\uHHHH" by the one UTF-16 code
// unit they name; values above 65535 keep their low 16 bits.
class THtmlTextDecoder {
 public:
  std::u16string Execute(std::u16string_view text);

 private:
  std::u16string FText;
};

// Renders HTML as plain text: scripts, styles and the head are left out,
// blanks collapse, block elements and "br" break lines (CR LF), table cells
// are separated by tabs. One renderer may be used for many pages.
class THtmlPlainText {
 public:
  THtmlPlainText();
  ~THtmlPlainText();
  THtmlPlainText(const THtmlPlainText&) = delete;
  THtmlPlainText& operator=(const THtmlPlainText&) = delete;

  // Empty when the page cannot be parsed.
  std::u16string Render(std::u16string_view html);

 private:
  struct TParser;
  std::unique_ptr<TParser> FParser;
};

}  // namespace corvela

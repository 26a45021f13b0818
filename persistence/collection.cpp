/*
 * Converts TStringList to and from CR LF line text and comma-separated, double-quoted text, and
 * finds lines regardless of letter case.
 */
#include "persistence/collection.h"

#include <algorithm>

#include "util/strings.h"

namespace corvela {
namespace {

// Control characters separate items like a space; U+0000 among them, so
// that every character of the text is consumed.
bool IsBlank(char16_t c) { return c <= u' '; }

}  // namespace

const TClassInfo& TStringList::StaticClassInfo() {
  static const TClassInfo info(u"TStringList", nullptr, {});
  return info;
}

int TStringList::IndexOf(std::u16string_view text) const {
  for (size_t i = 0; i < FLines.size(); ++i)
    if (SameText(FLines[i], text)) return static_cast<int>(i);
  return -1;
}

std::u16string TStringList::Text() const {
  std::u16string text;
  // Every line, the last one too, ends in CR LF: {"a","b"} gives "a\r\nb\r\n", and no lines give
  // empty text.
  for (const auto& line : FLines) text.append(line).append(u"\r\n");
  return text;
}

void TStringList::SetText(std::u16string_view text) {
  FLines.clear();
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != u'\r' && text[i] != u'\n') ++i;
    FLines.emplace_back(text.substr(start, i - start));
    // CR, LF or CR LF each end one line, so "a\n\rb" counts two breaks and gives "a", "" and "b".
    if (i < text.size() && text[i] == u'\r') ++i;
    if (i < text.size() && text[i] == u'\n') ++i;
  }
}

std::u16string TStringList::CommaText() const {
  // A lone empty line is quoted, since empty text would read back as no lines.
  if (FLines.size() == 1 && FLines[0].empty()) return u"\"\"";
  std::u16string text;
  for (size_t i = 0; i < FLines.size(); ++i) {
    if (i > 0) text += u',';
    const std::u16string& line = FLines[i];
    const bool quote = std::any_of(line.begin(), line.end(), [](char16_t c) {
      return c <= u' ' || c == u'"' || c == u',';
    });
    if (!quote) {
      text += line;
      continue;
    }
    text += u'"';
    for (char16_t c : line) {
      if (c == u'"') text += u'"';
      text += c;
    }
    text += u'"';
  }
  return text;
}

void TStringList::SetCommaText(std::u16string_view text) {
  FLines.clear();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < text.size()) {
    std::u16string item;
    if (text[i] == u'"') {
      // Up to the closing quote; a doubled quote stands for one.
      for (++i; i < text.size(); ++i) {
        if (text[i] == u'"') {
          if (i + 1 < text.size() && text[i + 1] == u'"') {
            item += u'"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          item += text[i];
        }
      }
    } else {
      const size_t start = i;
      while (i < text.size() && text[i] > u' ' && text[i] != u',') ++i;
      item = text.substr(start, i - start);
    }
    FLines.push_back(std::move(item));
    skipBlanks();
    // Blanks, at most one comma, then blanks are skipped; a second comma begins an empty unquoted
    // item, so "a,,b" gives "a", "" and "b".
    if (i < text.size() && text[i] == u',') {
      // A trailing comma adds a final empty item, so CommaText's "a," for {"a",""} reads back as
      // two lines.
      if (i + 1 == text.size()) FLines.emplace_back();
      ++i;
      skipBlanks();
    }
  }
}

}  // namespace corvela

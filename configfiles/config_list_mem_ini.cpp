/*
 * Reads and writes a folder index as a list of sections, each a TStringList of "key=value" lines.
 * ReadSections walks the UTF-8 text line by line and hands each section's trimmed lines to a
 * callback. LoadFromText decodes those lines into new lists and swaps them in only when the whole
 * text was accepted. Text writes the sections back, and Value looks up a key within one section.
 */
#include "configfiles/config_list_mem_ini.h"

#include "persistence/storage.h"
#include "util/line_reader.h"
#include "util/unicode.h"

namespace corvela {
namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Whatever the name between the brackets.
bool IsSectionLine(std::string_view line) { return line.front() == '[' && line.back() == ']'; }

// Trim's rule (characters up to the blank), on the text in place.
std::string_view Trimmed(std::string_view text) {
  // Bytes up to the blank are compared as unsigned, so the bytes of multi-byte UTF-8 characters
  // are never trimmed.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view FindValue(const std::vector<std::u16string>& lines, std::u16string_view key) {
  // No key before a line's first "=" holds one.
  if (key.find(u'=') != std::u16string_view::npos) return {};
  // Without looking for the "=" of every line: the key and an "=" right after
  // it are the line's key.
  for (const std::u16string& line : lines) {
    // Example: the key "Name" matches "Name=x", giving "x", and "Name=", giving an empty value. It
    // does not match "Names=x" or a bare "Name". The single-character check comes first because it
    // is cheaper than the prefix comparison.
    if (line.size() > key.size() && line[key.size()] == u'=' && line.starts_with(key))
      return std::u16string_view(line).substr(key.size() + 1);
  }
  return {};
}

}  // namespace

TStringList& TQXConfigListMemIni::AddSection() { return *FSections.emplace_back(std::make_unique<TStringList>()); }

void TQXConfigListMemIni::Clear() { FSections.clear(); }

bool TQXConfigListMemIni::LoadFromFile(const std::u16string& fileName) {
  std::string text;
  // When the read fails, false is returned before any parsing and the sections stay as they were.
  return ReadDataFile(fileName, text, true) && LoadFromText(text);
}

bool TQXConfigListMemIni::SaveToFile(const std::u16string& fileName) const {
  return WriteTextFile(fileName, Text(), true);
}

bool TQXConfigListMemIni::IsIndexText(std::string_view text) { return text.empty() || text.front() == '['; }

bool TQXConfigListMemIni::LoadFromText(std::string_view text) {
  // The sections are built aside, so a refused text leaves FSections untouched.
  std::vector<std::unique_ptr<TStringList>> sections;
  const bool read = ReadSections(text, [&](const TSectionLines& lines) {
    TStringList& section = *sections.emplace_back(std::make_unique<TStringList>());
    for (const std::string_view line : lines) section.Add(Utf8ToWide(line));
  });
  if (read) FSections = std::move(sections);
  return read;
}

bool TQXConfigListMemIni::ReadSections(std::string_view text,
                                       const std::function<void(const TSectionLines&)>& section) {
  if (!IsIndexText(text) || text.size() > kMaxTextLength) return false;
  TSectionLines lines;
  bool begun = false;
  TLineReader reader(text);
  for (std::string_view line; reader.Next(line);) {
    line = Trimmed(line);
    // Lines are trimmed before these tests, so indented comments and lines of only blanks are
    // skipped too, and IsSectionLine never sees an empty line.
    if (line.empty() || line.front() == ';') continue;
    if (IsSectionLine(line)) {
      // Each bracketed line ends the previous section; a section without lines is still handed
      // over, empty.
      if (begun) section(lines);
      lines.clear();
      begun = true;
    } else if (begun) {
      lines.push_back(line);
    }
  }
  // Hands over the last section, which no later bracket closes.
  if (begun) section(lines);
  return true;
}

std::u16string TQXConfigListMemIni::Text() const {
  std::u16string text;
  for (const auto& section : FSections) {
    text += u"[Item]\r\n";
    for (const std::u16string& line : section->Lines()) {
      // CR and LF each become a blank, so "a\r\nb" is written as "a  b".
      for (char16_t c : line) text += IsLineBreak(c) ? u' ' : c;
      text += u"\r\n";
    }
    text += u"\r\n";
  }
  return text;
}

std::u16string TQXConfigListMemIni::Value(const TStringList& section, std::u16string_view key) {
  return std::u16string(FindValue(section.Lines(), key));
}

}  // namespace corvela

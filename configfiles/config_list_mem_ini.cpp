#include "configfiles/config_list_mem_ini.h"

#include "persistence/storage.h"
#include "util/strings.h"

namespace corvela {
namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Whatever the name between the brackets.
bool IsSectionLine(std::u16string_view line) { return line.front() == u'[' && line.back() == u']'; }

}  // namespace

TStringList& TQXConfigListMemIni::AddSection() { return *FSections.emplace_back(std::make_unique<TStringList>()); }

void TQXConfigListMemIni::Clear() { FSections.clear(); }

bool TQXConfigListMemIni::LoadFromFile(const std::u16string& fileName) {
  std::u16string text;
  return ReadTextFile(fileName, text, true) && LoadFromText(text);
}

bool TQXConfigListMemIni::SaveToFile(const std::u16string& fileName) const {
  return WriteTextFile(fileName, Text(), true);
}

bool TQXConfigListMemIni::IsIndexText(std::u16string_view text) { return text.empty() || text.front() == u'['; }

bool TQXConfigListMemIni::LoadFromText(std::u16string_view text) {
  if (!IsIndexText(text) || text.size() > kMaxTextLength) return false;
  std::vector<std::unique_ptr<TStringList>> sections;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && !IsLineBreak(text[i])) ++i;
    std::u16string line = Trim(text.substr(start, i - start));
    if (i < text.size() && text[i] == u'\r') ++i;
    if (i < text.size() && text[i] == u'\n') ++i;
    if (line.empty() || line.front() == u';') continue;
    if (IsSectionLine(line))
      sections.push_back(std::make_unique<TStringList>());
    else if (!sections.empty())
      sections.back()->Add(std::move(line));
  }
  FSections = std::move(sections);
  return true;
}

std::u16string TQXConfigListMemIni::Text() const {
  std::u16string text;
  for (const auto& section : FSections) {
    text += u"[Item]\r\n";
    for (const std::u16string& line : section->Lines()) {
      for (char16_t c : line) text += IsLineBreak(c) ? u' ' : c;
      text += u"\r\n";
    }
    text += u"\r\n";
  }
  return text;
}

std::u16string TQXConfigListMemIni::Value(const TStringList& section, std::u16string_view key) {
  // No key before a line's first "=" holds one.
  if (key.find(u'=') != std::u16string_view::npos) return {};
  // Without looking for the "=" of every line: the key and an "=" right after
  // it are the line's key.
  for (const std::u16string& line : section.Lines()) {
    if (line.size() > key.size() && line[key.size()] == u'=' && std::u16string_view(line).starts_with(key))
      return line.substr(key.size() + 1);
  }
  return {};
}

}  // namespace corvela

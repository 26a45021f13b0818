// The index file of a folder listing ("index.dat"): one section per listed
// file, each a list of "key=value" lines, so that the folder's documents need
// not be parsed on every start.
//
// On disk the index is UTF-8 text in the enciphered storage, every line ended
// by CR LF: for each section the line "[Item]", its lines and one empty line.
// Reading is lenient: lines are trimmed, empty lines and lines starting with
// ";" are skipped, every bracketed line starts a section whatever its name,
// and lines before the first section are dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/collection.h"

namespace corvela {

class TQXConfigListMemIni {
 public:
  // An index of more bytes than this is not read: it would list
  // hundreds of thousands of files, and tiny hostile sections would cost
  // many times the text in memory.
  static constexpr size_t kMaxTextLength = 16 * 1024 * 1024;

  // A new empty section at the end.
  TStringList& AddSection();
  void Clear();
  int Count() const { return static_cast<int>(FSections.size()); }
  TStringList& Sections(int index) { return *FSections.at(index); }
  const TStringList& Sections(int index) const { return *FSections.at(index); }

  // True when the file was read and is in index form; the sections are then
  // replaced by the file's, else left as they were. Errors of the storage
  // (an enciphered file that cannot be deciphered) pass through.
  bool LoadFromFile(const std::u16string& fileName);
  // False when the file could not be written; it then keeps its old content.
  bool SaveToFile(const std::u16string& fileName) const;

  // Only an empty text or one starting with "[" is an index; anything else is
  // an older listing.
  static bool IsIndexText(std::string_view text);
  // The lines of one section as reading takes them: UTF-8, pointing into the
  // text. The reading rules are about ASCII characters, which UTF-8 bytes
  // never imitate, so only what is kept need be decoded.
  using TSectionLines = std::vector<std::string_view>;
  // Hands the lines of each section of an index text (UTF-8) to `section`,
  // in order, without copying them; false, handing nothing, for a text
  // LoadFromText refuses.
  static bool ReadSections(std::string_view text, const std::function<void(const TSectionLines&)>& section);
  // LoadFromFile on UTF-8 text in memory; false also for a text longer than
  // kMaxTextLength.
  bool LoadFromText(std::string_view text);
  // The text SaveToFile stores. Values are written unquoted, so a line break
  // inside a line becomes a blank: it would otherwise start new lines, even
  // new sections, on reading.
  std::u16string Text() const;

  // The value of the first line of `section` whose key (the text before the
  // first "=") equals `key` in letter case too; empty when there is none.
  static std::u16string Value(const TStringList& section, std::u16string_view key);

 private:
  std::vector<std::unique_ptr<TStringList>> FSections;
};

}  // namespace corvela

/*
 * Reads and writes the text form of the journal. ParseJournal walks the text line by line after
 * the header, and ParseRecord checks the fixed layout of each line; the first bad line aborts the
 * whole parse. JournalLine writes the same layout back, using HashText for the checksum.
 * ParseRevision also reads the lastrevision parameter of requests.
 */
#include "tools/update_server/journal.h"

#include <charconv>
#include <cstdio>
#include <set>
#include <utility>

#include "tools/update_server/file_names.h"
#include "tools/update_server/kind_folders.h"
#include "tools/update_server/server_error.h"

namespace corvela::update_server {
namespace {

bool ParseHash(std::string_view text, uint32_t& hash) {
  // Only eight upper-case digits pass, and they always fit 32 bits, so the from_chars result below
  // needs no check.
  if (text.size() != 8 || text.find_first_not_of("0123456789ABCDEF") != std::string_view::npos) return false;
  std::from_chars(text.data(), text.data() + text.size(), hash, 16);
  return true;
}

// One record line; false when it is not one.
bool ParseRecord(std::string_view line, TJournalRecord& record) {
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const std::optional<int32_t> revision = ParseRevision(line.substr(0, first));
  // Revision 0 is refused, so journal revisions start at 1.
  if (!revision || *revision < 1) return false;
  record.Revision = *revision;
  // For "12 + 1A2B3C4D Styles/APA.qxs", first is 2: the flag sits at 3, spaces at 4 and 13, the
  // hash at 5 to 12 and the path from 14. The size check asks for at least two path characters.
  if (line.size() < first + 14 || line[first + 2] != ' ' || line[first + 11] != ' ') return false;
  const char flag = line[first + 1];
  if (flag != '+' && flag != 'x') return false;
  record.Deleted = flag == 'x';
  if (!ParseHash(line.substr(first + 3, 8), record.Hash)) return false;
  const std::string_view path = line.substr(first + 12);
  // The path is split at its first slash, and anything after it belongs to the name, which
  // NameProblem then judges.
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  record.Folder = path.substr(0, slash);
  record.Name = path.substr(slash + 1);
  // The folder must be one of the protocol's kind folders, and the name must be publishable.
  return IsKindFolder(record.Folder) && NameProblem(record.Name).empty();
}

}  // namespace

std::vector<TJournalRecord> ParseJournal(std::string_view text) {
  if (!text.starts_with(kJournalHeader)) throw EUpdateServer("the journal has no valid header line");
  std::vector<TJournalRecord> records;
  // Pairs of revision and path: one path may appear in many revisions, but only once in each.
  std::set<std::pair<int32_t, std::string>> seen;
  size_t at = kJournalHeader.size();
  for (int lineNumber = 2; at < text.size(); ++lineNumber) {
    const size_t end = text.find('\n', at);
    const std::string where = "journal line " + std::to_string(lineNumber);
    // Every line must end with a newline, so text that stops mid-line is refused rather than read
    // as a shorter record.
    if (end == std::string_view::npos) throw EUpdateServer(where + " is cut short");
    TJournalRecord record;
    if (!ParseRecord(text.substr(at, end - at), record)) throw EUpdateServer(where + " is not a file revision");
    // Equal revisions are allowed, since one revision holds many files; only a step back fails.
    if (!records.empty() && record.Revision < records.back().Revision)
      throw EUpdateServer(where + " goes back to an earlier revision");
    if (!seen.emplace(record.Revision, record.Path()).second)
      throw EUpdateServer(where + " repeats a file of its revision");
    records.push_back(std::move(record));
    at = end + 1;
  }
  return records;
}

std::string JournalLine(const TJournalRecord& record) {
  std::string line = std::to_string(record.Revision);
  return line.append(record.Deleted ? " x " : " + ")
      .append(HashText(record.Hash))
      .append(" ")
      .append(record.Path())
      .append("\n");
}

std::optional<int32_t> ParseRevision(std::string_view digits) {
  // Signs, blanks and leading zeros are refused: "007" gives nothing, while "0" and "7" are read.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
      (digits[0] == '0' && digits.size() > 1))
    return std::nullopt;
  int32_t revision = 0;
  // A value past the int32_t range, such as "2147483648", makes from_chars fail, and nothing is
  // returned.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), revision).ec != std::errc()) return std::nullopt;
  return revision;
}

std::string HashText(uint32_t hash) {
  char text[9];
  // Zero-padded to eight digits, so 0x1A2B gives "00001A2B"; the ninth byte holds the terminating
  // NUL.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hash));
  return text;
}

}  // namespace corvela::update_server

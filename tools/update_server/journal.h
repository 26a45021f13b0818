// The journal of a repository: one text line per published file revision,
// oldest first, after a header line.
//
//   CfgUpdateServer journal 1
//   1 + 1A2B3C4D Styles/APA.qxs
//   2 x 00000000 Styles/APA.qxs
//
// Fields: revision, "+" (present) or "x" (deleted), checksum of the content
// (zero for a deletion), folder and file name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvela::update_server {

inline constexpr std::string_view kJournalHeader = "CfgUpdateServer journal 1\n";

struct TJournalRecord {
  int32_t Revision = 0;
  bool Deleted = false;
  uint32_t Hash = 0;
  std::string Folder;  // "Styles"
  std::string Name;    // "APA.qxs"

  std::string Path() const { return Folder + '/' + Name; }
};

// The records of a whole journal text. Raises EUpdateServer, naming the
// line, for anything but a complete journal with revisions in order and
// names a repository may hold.
std::vector<TJournalRecord> ParseJournal(std::string_view text);
std::string JournalLine(const TJournalRecord& record);

// Decimal digits without a leading zero (but "0" itself) within 32 bits.
std::optional<int32_t> ParseRevision(std::string_view digits);
// Eight upper-case hexadecimal digits, as journals and update lists write
// checksums.
std::string HashText(uint32_t hash);

}  // namespace corvela::update_server

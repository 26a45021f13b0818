// Update-list bodies as the server sends them.
#pragma once

#include <cstdio>
#include <string>

#include "configfiles/cfg_file_info_matrices.h"
#include "updater/records/update_hash.h"

namespace corvela::test {

inline std::string Hex8(uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", value);
  return digits;
}

// The checksum digits followed by `text`.
inline std::string ListBody(const std::string& text) { return Hex8(CfgFileUpdateHash(text)) + text; }

// One entry line: "Folder\name",flag,revision,hash
inline std::string EntryLine(const std::string& quotedName, bool deleted, int revision, uint32_t hash) {
  return "\"" + quotedName + "\"," + (deleted ? "x" : " ") + "," + std::to_string(revision) + "," + Hex8(hash);
}

// The table of kinds, which every update list consults, for a test's life.
class TKindsTable {
 public:
  TKindsTable() { StartConfigFileTypesModule(); }
  ~TKindsTable() { StopConfigFileTypesModule(); }
  TKindsTable(const TKindsTable&) = delete;
  TKindsTable& operator=(const TKindsTable&) = delete;
};

}  // namespace corvela::test

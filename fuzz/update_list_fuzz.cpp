// The update-list body as the server sends it, also as the answer about a
// single file. Each input is read twice: as it comes, and with the checksum
// that makes it reach the entry lines.
#include <cstdio>

#include "configfiles/config_file_type.h"
#include "fuzz/fuzz_support.h"
#include "updater/records/cfg_file_update_list.h"
#include "updater/records/update_hash.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

std::string Hex8(uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", value);
  return digits;
}

std::string WithChecksum(std::string_view lines) { return Hex8(CfgFileUpdateHash(lines)) + std::string(lines); }

// The list in the server's form again, kind by kind.
std::string Body(const TQXConfigCfgFileUpdateList& list) {
  std::string lines;
  for (TQXConfigFileType kind : kConfigFileTypes) {
    const auto& entries = list.Entries(kind);
    for (int i = 0; i < entries.Count(); ++i) {
      const auto& entry = entries.ItemAt(i);
      if (!lines.empty()) lines += "\r\n";
      lines.append("\"").append(WideToUtf8(entry.Path() + entry.FileName())).append("\",");
      lines.append(entry.Deleted ? "x" : " ").append(",").append(std::to_string(entry.Revision)).append(",");
      lines.append(Hex8(entry.Hash));
    }
  }
  return lines.empty() ? "00000000" : WithChecksum(lines);
}

void CheckEntries(TQXConfigCfgFileUpdateList& list) {
  int total = 0;
  int32_t highest = 0;
  for (TQXConfigFileType kind : kConfigFileTypes) {
    const auto& entries = list.Entries(kind);
    for (int i = 0; i < entries.Count(); ++i) {
      const auto& entry = entries.ItemAt(i);
      // Staging puts the file into its kind's folder under this name.
      FUZZ_CHECK(IsPlainFileName(entry.FileName()));
      FUZZ_CHECK(entry.Path() == CfgFileTypeRelPath(kind) || entry.Path() == CfgFileTypeRelPathVolumes(kind));
      FUZZ_CHECK(entry.Revision > 0);
      FUZZ_CHECK(!entry.Omitted());
      // The history and the single-file check find entries by name.
      const int found = list.Entries(kind).IndexOf(entry.FileName());
      FUZZ_CHECK(found >= i && SameText(entries.ItemAt(found).FileName(), entry.FileName()));
      highest = std::max(highest, entry.Revision);
    }
    total += entries.Count();
  }
  FUZZ_CHECK(list.ValidCount() == total);
  FUZZ_CHECK(list.NewRevision() == highest);
}

bool SameEntries(const TQXConfigCfgFileUpdateList& a, const TQXConfigCfgFileUpdateList& b) {
  for (TQXConfigFileType kind : kConfigFileTypes) {
    const auto& x = a.Entries(kind);
    const auto& y = b.Entries(kind);
    if (x.Count() != y.Count()) return false;
    for (int i = 0; i < x.Count(); ++i) {
      const auto& p = x.ItemAt(i);
      const auto& q = y.ItemAt(i);
      if (p.FileName() != q.FileName() || p.Path() != q.Path() || p.Deleted != q.Deleted ||
          p.Revision != q.Revision || p.Hash != q.Hash)
        return false;
    }
  }
  return true;
}

void ReadBody(std::string_view body) {
  TQXConfigCfgFileUpdateList list;
  list.Parse(body);
  CheckEntries(list);
  // Whatever was kept, also from a body that broke off, reads back alike.
  TQXConfigCfgFileUpdateList again;
  FUZZ_CHECK(again.Parse(Body(list)));
  FUZZ_CHECK(SameEntries(list, again));
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvela::fuzz::StartModules();
  const std::string_view bytes = corvela::fuzz::Bytes(data, size);
  corvela::ReadBody(bytes);
  corvela::ReadBody(corvela::WithChecksum(bytes));
  return 0;
}

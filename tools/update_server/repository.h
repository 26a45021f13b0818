// A repository: the folder that holds every published file revision under
// "files/<folder>/<name>.r<revision>" and the journal ("journal") that says
// which revisions exist. Only what the journal records is part of the
// repository, so a publish that stopped before its journal entry leaves
// nothing visible.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/update_server/journal.h"

namespace corvela::update_server {

std::filesystem::path JournalPath(const std::filesystem::path& folder);
std::filesystem::path StoredFilePath(const std::filesystem::path& folder, const TJournalRecord& record);

class TRepository {
 public:
  // Reads the repository in `folder`. Raises EUpdateServer, naming the
  // folder, when it is none or its journal or stored files are damaged.
  explicit TRepository(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return FFolder; }
  const std::string& JournalText() const { return FJournalText; }
  int32_t NewestRevision() const { return FNewestRevision; }

  // Every file path ("Styles/APA.qxs") with its records, oldest first.
  using THistory = std::map<std::string, std::vector<TJournalRecord>>;
  const THistory& Files() const { return FFiles; }

  // The newest record of `path` at or before `revision`; null when none.
  const TJournalRecord* RecordAt(const std::string& path, int32_t revision) const;
  const TJournalRecord* Newest(const std::string& path) const { return RecordAt(path, FNewestRevision); }

 private:
  std::filesystem::path FFolder;
  std::string FJournalText;
  int32_t FNewestRevision = 0;
  THistory FFiles;
};

}  // namespace corvela::update_server

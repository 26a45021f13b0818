/*
 * Loads a repository folder into memory. The constructor reads the journal, checks that every live
 * record has its stored file, and groups the records by path in journal order, so each path's
 * vector rises by revision. RecordAt depends on that order for its binary search. JournalPath and
 * StoredFilePath build the folder layout's paths.
 */
#include "tools/update_server/repository.h"

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "tools/update_server/server_error.h"
#include "util/unicode.h"

namespace corvela::update_server {

std::filesystem::path JournalPath(const std::filesystem::path& folder) { return folder / "journal"; }

std::filesystem::path StoredFilePath(const std::filesystem::path& folder, const TJournalRecord& record) {
  // Revision 3 of "Styles/APA.qxs" is stored as "files/Styles/APA.qxs.r3".
  return folder / "files" / record.Folder / (record.Name + ".r" + std::to_string(record.Revision));
}

TRepository::TRepository(std::filesystem::path folder) : FFolder(std::move(folder)) {
  const std::string name = Quoted(FFolder);
  std::error_code error;
  if (!std::filesystem::is_directory(FFolder, error)) throw EUpdateServer(name + " is not a folder");
  if (!platform::ReadWholeFile(NativeToWide(JournalPath(FFolder).string()), FJournalText))
    throw EUpdateServer(name + " is not an update repository: it has no readable journal");
  try {
    for (TJournalRecord& record : ParseJournal(FJournalText)) {
      // Deletion records have no stored file, so only live records are checked.
      if (!record.Deleted && !std::filesystem::is_regular_file(StoredFilePath(FFolder, record), error))
        throw EUpdateServer("the stored file " + StoredFilePath(FFolder, record).string() + " is missing");
      // The journal rises by revision, so the last record sets the newest, and an empty journal
      // leaves 0.
      FNewestRevision = record.Revision;
      FFiles[record.Path()].push_back(std::move(record));
    }
  } catch (const EUpdateServer& problem) {
    // Errors from the journal and from stored files are both reported under the folder's name.
    throw EUpdateServer(name + " is a damaged update repository: " + problem.what());
  }
}

const TJournalRecord* TRepository::RecordAt(const std::string& path, int32_t revision) const {
  const auto found = FFiles.find(path);
  if (found == FFiles.end()) return nullptr;
  const auto& records = found->second;
  // upper_bound finds the first record after `revision`. For revisions 1, 4 and 7, a call with 5
  // stops at 7 and returns 4, while a call with 0 stops at the start and returns null.
  const auto after = std::upper_bound(records.begin(), records.end(), revision,
                                      [](int32_t r, const TJournalRecord& record) { return r < record.Revision; });
  // A deletion record is returned like any other, so callers must check Deleted.
  return after == records.begin() ? nullptr : &*std::prev(after);
}

}  // namespace corvela::update_server

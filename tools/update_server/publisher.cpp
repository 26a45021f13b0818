/*
 * Turns a scanned tree into the next revision of a repository. Publish creates the folder, takes
 * an exclusive flock on its "lock" file, prepares a new repository with CreateWhenNew and then
 * loads it as a TRepository. A file whose content differs from its newest live record is stored
 * under the new revision's path, and a path that is gone from the tree gets a deletion record.
 * Only after that is the journal rewritten with the new lines appended. ReadFile and WriteFile
 * turn platform failures into EUpdateServer errors that name the path.
 */
#include "tools/update_server/publisher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "tools/update_server/config_tree.h"
#include "tools/update_server/repository.h"
#include "tools/update_server/server_error.h"
#include "updater/records/update_hash.h"
#include "util/unicode.h"

namespace corvela::update_server {
namespace {

std::u16string Wide(const std::filesystem::path& path) { return NativeToWide(path.string()); }

std::string ReadFile(const std::filesystem::path& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(Wide(path), bytes))
    throw EUpdateServer("cannot read " + path.string() + ": " + WideToNative(platform::LastErrorText()));
  return bytes;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  if (!platform::ReplaceFile(Wide(path), bytes))
    throw EUpdateServer("cannot write " + path.string() + ": " + WideToNative(platform::LastErrorText()));
}

// Held for the whole publish; the kernel drops it when the process ends.
class TRepositoryLock {
 public:
  // O_CREAT makes the lock file on first use.
  explicit TRepositoryLock(const std::filesystem::path& folder)
      : FFd(::open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    // LOCK_EX waits while another publish holds the lock, which makes concurrent publishes run one
    // after the other.
    if (FFd < 0 || ::flock(FFd, LOCK_EX) != 0) throw EUpdateServer("cannot lock the repository " + Quoted(folder));
  }
  ~TRepositoryLock() {
    if (FFd >= 0) ::close(FFd);
  }
  TRepositoryLock(const TRepositoryLock&) = delete;
  TRepositoryLock& operator=(const TRepositoryLock&) = delete;

 private:
  int FFd;
};

// A new repository starts with an empty journal; a folder holding other
// things is left alone.
void CreateWhenNew(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code form makes a failed check count as no journal, and the folder walk below then
  // decides.
  if (std::filesystem::exists(JournalPath(folder), error)) return;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != "lock")
      throw EUpdateServer(Quoted(folder) + " is not an update repository and not empty");
  WriteFile(JournalPath(folder), kJournalHeader);
}

bool SameContent(const TRepository& repository, const TJournalRecord& stored, const std::string& content) {
  // The cheap checksum is compared first, and the bytes are compared only on a match, so two
  // different files with one checksum still count as changed.
  return stored.Hash == CfgFileUpdateHash(content) && ReadFile(StoredFilePath(repository.Folder(), stored)) == content;
}

}  // namespace

TPublishResult Publish(const std::filesystem::path& repositoryFolder, const std::filesystem::path& tree) {
  // The tree is scanned before anything is created or locked, so a bad tree leaves the repository
  // folder untouched.
  const std::vector<TTreeFile> files = ScanConfigTree(tree);
  std::error_code error;
  std::filesystem::create_directories(repositoryFolder, error);
  if (error) throw EUpdateServer("cannot create " + Quoted(repositoryFolder) + ": " + error.message());
  const TRepositoryLock lock(repositoryFolder);
  CreateWhenNew(repositoryFolder);
  const TRepository repository(repositoryFolder);

  // The new revision is the newest plus one: an empty journal has newest 0, so the first publish
  // is revision 1.
  TPublishResult result{repository.NewestRevision() + 1, {}};
  std::set<std::string> present;
  for (const TTreeFile& file : files) {
    present.insert(file.Path());
    const std::string content = ReadFile(file.Source);
    const TJournalRecord* newest = repository.Newest(file.Path());
    // A deleted newest record does not count as live, so a file that returns after its deletion is
    // ckAdded, not ckChanged.
    if (newest && !newest->Deleted && SameContent(repository, *newest, content)) continue;
    TChange change{newest && !newest->Deleted ? TChangeKind::ckChanged : TChangeKind::ckAdded,
                   {result.Revision, false, CfgFileUpdateHash(content), file.Folder, file.Name}};
    const std::filesystem::path stored = StoredFilePath(repositoryFolder, change.Record);
    // Any failure here is not checked itself, and shows up as the error of the WriteFile call
    // below.
    std::filesystem::create_directories(stored.parent_path(), error);
    WriteFile(stored, content);
    result.Changes.push_back(std::move(change));
  }
  // Files holds every path ever recorded, and back() is its newest record: a live path missing
  // from the tree gets a deletion with checksum 0 and no stored file.
  for (const auto& [path, records] : repository.Files())
    if (!records.back().Deleted && !present.contains(path))
      result.Changes.push_back(
          {TChangeKind::ckDeleted, {result.Revision, true, 0, records.back().Folder, records.back().Name}});

  // When nothing changed, nothing is written, and the result reports the current newest revision.
  if (result.Changes.empty()) {
    result.Revision = repository.NewestRevision();
    return result;
  }
  // The changes are sorted by path, so the journal lines of one revision, and the result's list,
  // are in path order.
  std::sort(result.Changes.begin(), result.Changes.end(),
            [](const TChange& a, const TChange& b) { return a.Record.Path() < b.Record.Path(); });
  // The journal read at load time is still current, because the lock has been held since before it
  // was read.
  std::string journal = repository.JournalText();
  for (const TChange& change : result.Changes) journal += JournalLine(change.Record);
  // The journal is written last, after every stored file it names, so until then the new revision
  // is not visible.
  WriteFile(JournalPath(repositoryFolder), journal);
  return result;
}

}  // namespace corvela::update_server

#include "tools/update_server/exporter.h"

#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "net/url.h"
#include "platform/files.h"
#include "tools/update_server/file_names.h"
#include "tools/update_server/gzip.h"
#include "tools/update_server/repository.h"
#include "tools/update_server/server_error.h"
#include "tools/update_server/update_answers.h"
#include "util/unicode.h"

namespace corvela::update_server {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCurrent = "current";
constexpr const char* kRevisions = "revisions";

std::string ErrorText() { return WideToNative(platform::LastErrorText()); }

void MakeFolders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw EUpdateServer("cannot create " + Quoted(folder) + ": " + error.message());
}

fs::path GzipPath(fs::path path) { return path += ".gz"; }

// Readable by the web server's user, whatever the exporting user's umask.
void Share(const fs::path& path) {
  std::error_code error;
  fs::permissions(path, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add, error);
  if (error) throw EUpdateServer("cannot share " + path.string() + ": " + error.message());
}

// What an export writes goes to temporaries, is flushed to the disk a
// thousand files at a time and then renamed into place in the order
// written: a flush per file would cost a disk commit each, tens of
// thousands per export, and one batch of all would look through all its
// files for every one added.
class TTreeWriter {
 public:
  explicit TTreeWriter(const fs::path& tree) : FWork(tree / "work"), FBatch(NativeToWide(FWork.string())) {
    MakeFolders(FWork);
    platform::RemoveDeadTemporaries(NativeToWide(FWork.string()));
  }

  void Write(const fs::path& path, std::string_view bytes) {
    MakeFolders(path.parent_path());
    if (!FBatch.Add(NativeToWide(path.string()), bytes))
      throw EUpdateServer("cannot write " + path.string() + ": " + ErrorText());
    FPaths.push_back(path);
    if (FPaths.size() >= 1000) Commit();
  }
  // The bytes and their precompressed twin, the twin first, so that a
  // plain file in place always has its twin beside it.
  void WriteServed(const fs::path& path, std::string_view bytes) {
    Write(GzipPath(path), GzipCompress(bytes));
    Write(path, bytes);
  }

  // Every file in place and shared.
  void Commit() {
    if (!FBatch.Commit()) throw EUpdateServer("cannot write " + WideToNative(FBatch.FailedPath()) + ": " + ErrorText());
    for (const fs::path& path : FPaths) Share(path);
    FPaths.clear();
  }

 private:
  fs::path FWork;
  platform::TReplaceBatch FBatch;
  std::vector<fs::path> FPaths;
};

bool IsPlainFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error));
}

// The revision whose answers "current" names; none when the tree has no
// entry point yet or it names anything but one of our revision folders.
std::optional<int32_t> CurrentRevision(const fs::path& tree) {
  std::error_code error;
  const fs::path target = fs::read_symlink(tree / kCurrent, error);
  if (error || target.parent_path() != kRevisions) return std::nullopt;
  return ParseRevision(target.filename().string());
}

fs::path RevisionFolder(const fs::path& tree, int32_t revision) { return tree / kRevisions / std::to_string(revision); }

// Every file request a list of the repository can lead a client to: each
// stored revision, and a language variant's name at the revisions of its
// base file too, since a client of that language asks by the variant's name
// for changes of either. Other languages fall back to the base file's name.
std::set<std::string> FileRequests(const TRepository& repository) {
  std::set<std::string> requests;
  for (const auto& [path, records] : repository.Files()) {
    for (const TJournalRecord& record : records) requests.insert(path + ".r" + std::to_string(record.Revision));
    const auto variant = SplitLangVariant(records.front().Name);
    if (!variant) continue;
    const auto base = repository.Files().find(records.front().Folder + '/' + variant->BaseName);
    if (base == repository.Files().end()) continue;
    for (const TJournalRecord& record : base->second) requests.insert(path + ".r" + std::to_string(record.Revision));
  }
  return requests;
}

size_t ExportFiles(const TRepository& repository, const fs::path& tree, TTreeWriter& writer) {
  size_t written = 0;
  for (const std::string& request : FileRequests(repository)) {
    const TJournalRecord* record = FileRequestRecord(repository, "/" + request);
    if (!record) continue;
    // What a request answers never changes once its revision is published;
    // one stopped before sharing it is shared now.
    if (IsPlainFile(tree / request) && IsPlainFile(GzipPath(tree / request))) {
      Share(tree / request);
      Share(GzipPath(tree / request));
      continue;
    }
    std::string content;
    const fs::path stored = StoredFilePath(repository.Folder(), *record);
    if (!platform::ReadWholeFile(NativeToWide(stored.string()), content))
      throw EUpdateServer("cannot read " + stored.string() + ": " + ErrorText());
    writer.WriteServed(tree / request, content);
    ++written;
  }
  return written;
}

std::set<std::string> LangCodes(const TRepository& repository) {
  std::set<std::string> codes;
  for (const auto& [path, records] : repository.Files())
    if (const auto variant = SplitLangVariant(records.front().Name)) codes.insert(variant->LangCode);
  return codes;
}

size_t ExportLists(const TRepository& repository, const fs::path& folder, TTreeWriter& writer) {
  const std::set<std::string> codes = LangCodes(repository);
  size_t written = 0;
  for (int32_t last = 0; last <= repository.NewestRevision(); ++last) {
    const std::string name = std::to_string(last);
    const std::string common = ListBody(repository, last, "");
    writer.WriteServed(folder / "list" / name, common);
    ++written;
    for (const std::string& code : codes) {
      const std::string own = ListBody(repository, last, code);
      if (own == common) continue;
      writer.WriteServed(folder / "list" / (name + '.' + code), own);
      ++written;
    }
  }
  writer.WriteServed(folder / "empty", UpdateListBody(""));
  return written + 1;
}

// An answer that the former revision holds unchanged is linked, not written.
bool LinkFormer(const fs::path& former, const fs::path& path) {
  std::error_code error;
  fs::create_hard_link(former, path, error);
  if (error) return false;
  fs::create_hard_link(GzipPath(former), GzipPath(path), error);
  if (!error) return true;
  fs::remove(path, error);
  return false;
}

// Single-file answers under the parameter as clients send it, encoded
// ("Styles%5CAPA.qxs"): web servers map query values to files undecoded.
size_t ExportInfos(const TRepository& repository, const fs::path& folder, const std::optional<fs::path>& former,
                   int32_t formerRevision, TTreeWriter& writer) {
  MakeFolders(folder / "info");
  size_t written = 0;
  for (const auto& [path, records] : repository.Files()) {
    const std::string relative = records.front().Folder + '\\' + records.front().Name;
    const std::string name = WideToNative(EncodeURLParam(NativeToWide(relative)));
    if (former && records.back().Revision <= formerRevision &&
        LinkFormer(*former / "info" / name, folder / "info" / name))
      continue;
    writer.WriteServed(folder / "info" / name, InfoBody(repository, relative));
    ++written;
  }
  return written;
}

// One rename replaces the entry point, so a reader resolves it to the whole
// former or the whole new revision.
void SwitchCurrent(const fs::path& tree, int32_t revision) {
  const fs::path temporary = tree / (std::string(kCurrent) + ".new");
  std::error_code error;
  fs::remove(temporary, error);
  fs::create_symlink(fs::path(kRevisions) / std::to_string(revision), temporary, error);
  if (!error) fs::rename(temporary, tree / kCurrent, error);
  if (error) {
    fs::remove(temporary);
    throw EUpdateServer("cannot switch " + Quoted(tree / kCurrent) + ": " + error.message());
  }
}

// Keeps the former revision for readers that resolved it just before the
// switch; older ones and the leftovers of a stopped export go.
void RemoveOldRevisions(const fs::path& tree, int32_t revision, int32_t formerRevision) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(tree / kRevisions, error)) {
    const std::optional<int32_t> kept = ParseRevision(entry.path().filename().string());
    if (kept && (*kept == revision || *kept == formerRevision)) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace

TExportResult Export(const fs::path& repositoryFolder, const fs::path& tree) {
  const TRepository repository(repositoryFolder);
  TExportResult result;
  result.Revision = repository.NewestRevision();
  const std::optional<int32_t> former = CurrentRevision(tree);
  result.FormerRevision = former.value_or(0);
  if (former == result.Revision) return result;

  MakeFolders(tree);
  TTreeWriter writer(tree);
  result.FilesWritten = ExportFiles(repository, tree, writer);
  if (!IsPlainFile(tree / "ping.htm")) writer.WriteServed(tree / "ping.htm", kPingBody);

  // A folder of this revision left by a stopped export is not trusted.
  const fs::path folder = RevisionFolder(tree, result.Revision);
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) throw EUpdateServer("cannot remove " + Quoted(folder) + ": " + error.message());
  result.AnswersWritten = ExportLists(repository, folder, writer);
  std::optional<fs::path> formerFolder;
  if (former) formerFolder = RevisionFolder(tree, *former);
  result.AnswersWritten += ExportInfos(repository, folder, formerFolder, result.FormerRevision, writer);
  writer.Commit();

  SwitchCurrent(tree, result.Revision);
  RemoveOldRevisions(tree, result.Revision, result.FormerRevision);
  return result;
}

}  // namespace corvela::update_server

/*
 * Builds the server's text answers from the journal. ListBody and InfoBody produce update-list
 * bodies, which are quoted-path lines prefixed by their checksum. FileRequestRecord maps a
 * revisioned file path to the record whose content is served. ContentAt and LastChange look at
 * both a base name and its variant for the client's language code. This way a list line and the
 * later file request agree on which record is meant.
 */
#include "tools/update_server/update_answers.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "tools/update_server/file_names.h"
#include "updater/records/update_hash.h"

namespace corvela::update_server {
namespace {

// What a client asking for `name` with `langCode` gets at `revision`: the
// language variant while it is present, else the file itself.
const TJournalRecord* ContentAt(const TRepository& repository, const std::string& folder, const std::string& name,
                                std::string_view langCode, int32_t revision) {
  if (!langCode.empty() && IsLangSpecificName(name)) {
    // A variant record deleted at that revision falls through to the base file, so removing a
    // translation brings clients back to the base content.
    const TJournalRecord* variant = repository.RecordAt(folder + '/' + LangVariantName(name, langCode), revision);
    if (variant && !variant->Deleted) return variant;
  }
  return repository.RecordAt(folder + '/' + name, revision);
}

// The newest revision that changed what ContentAt gives; 0 when none did.
int32_t LastChange(const TRepository& repository, const std::string& folder, const std::string& name,
                   std::string_view langCode) {
  int32_t last = 0;
  // Journal paths join folder and name with '/', while list lines use a backslash; for example,
  // folder "Styles" and name "APA.qxs" are looked up as "Styles/APA.qxs".
  if (const TJournalRecord* own = repository.Newest(folder + '/' + name)) last = own->Revision;
  if (!langCode.empty() && IsLangSpecificName(name))
    if (const TJournalRecord* variant = repository.Newest(folder + '/' + LangVariantName(name, langCode)))
      last = std::max(last, variant->Revision);
  return last;
}

// `"Styles\APA.qxs", ,3,1A2B3C4D` for the content served under that name
// at `revision`; deleted when there is none.
std::string ListLine(const std::string& folder, const std::string& name, int32_t revision,
                     const TJournalRecord* content) {
  // A missing record and a deletion are treated alike: the line gets the "x" flag and the hash
  // text of 0.
  const bool deleted = !content || content->Deleted;
  std::string line(1, '"');
  return line.append(folder)
      .append("\\")
      .append(name)
      .append(deleted ? "\",x," : "\", ,")
      .append(std::to_string(revision))
      .append(",")
      .append(HashText(deleted ? 0 : content->Hash))
      .append("\r\n");
}

}  // namespace

std::string UpdateListBody(std::string_view lines) {
  // With no lines, the fixed digits are returned alone instead of a computed checksum.
  if (lines.empty()) return "00000000";
  return HashText(CfgFileUpdateHash(lines)).append(lines);
}

std::string ListBody(const TRepository& repository, int32_t lastRevision, std::string_view langCode) {
  // Variants are listed under their base name.
  std::set<std::pair<std::string, std::string>> listed;
  // The set collapses each variant and its base file into one (folder, name) pair and orders the
  // lines by folder, then by name.
  for (const auto& [path, records] : repository.Files()) {
    const auto variant = SplitLangVariant(records.front().Name);
    listed.emplace(records.front().Folder, variant ? variant->BaseName : records.front().Name);
  }
  std::string lines;
  for (const auto& [folder, name] : listed) {
    const int32_t revision = LastChange(repository, folder, name, langCode);
    // Only files changed after the client's revision are listed; with lastRevision 3, a file last
    // changed at 3 is left out, and one changed at 4 is listed with revision 4.
    if (revision > lastRevision)
      lines += ListLine(folder, name, revision, ContentAt(repository, folder, name, langCode, revision));
  }
  return UpdateListBody(lines);
}

std::string InfoBody(const TRepository& repository, std::string_view relativeFile) {
  const size_t slash = relativeFile.rfind('\\');
  // A name without a backslash has no folder and gets the empty list.
  if (slash == std::string_view::npos) return UpdateListBody("");
  const std::string folder(relativeFile.substr(0, slash));
  const std::string name(relativeFile.substr(slash + 1));
  const TJournalRecord* newest = repository.Newest(folder + '/' + name);
  return UpdateListBody(newest ? ListLine(folder, name, newest->Revision, newest) : "");
}

const TJournalRecord* FileRequestRecord(const TRepository& repository, std::string_view path) {
  if (!path.starts_with('/')) return nullptr;
  path.remove_prefix(1);
  const size_t slash = path.find('/');
  // rfind takes the last ".r". For "/Styles/APA.qxs.r3", after the leading slash is removed, this
  // gives folder "Styles", name "APA.qxs" and revision 3.
  const size_t suffix = path.rfind(".r");
  // A ".r" that lies only inside the folder part, before the first slash, is refused.
  if (slash == std::string_view::npos || suffix == std::string_view::npos || suffix < slash) return nullptr;
  const std::optional<int32_t> revision = ParseRevision(path.substr(suffix + 2));
  // Revision 0, negative revisions and revisions beyond the newest published one are refused.
  if (!revision || *revision < 1 || *revision > repository.NewestRevision()) return nullptr;
  const std::string folder(path.substr(0, slash));
  const std::string name(path.substr(slash + 1, suffix - slash - 1));
  // A requested variant name is resolved through its base name, so a missing variant falls back to
  // the base file's content at that revision.
  const auto variant = SplitLangVariant(name);
  const TJournalRecord* content = variant
                                      ? ContentAt(repository, folder, variant->BaseName, variant->LangCode, *revision)
                                      : ContentAt(repository, folder, name, "", *revision);
  return content && !content->Deleted ? content : nullptr;
}

}  // namespace corvela::update_server

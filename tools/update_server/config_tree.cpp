/*
 * Checks a publish tree and collects its files. ScanConfigTree confirms the folder exists, then
 * passes each top-level entry, in name order, to TTreeScan::Folder. That method requires a kind
 * folder holding only regular files with acceptable names. Instead of stopping at the first
 * problem it records each one and keeps scanning. Result is then called once: it throws a single
 * EUpdateServer listing every problem, or moves out the files sorted by path.
 */
#include "tools/update_server/config_tree.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "tools/update_server/file_names.h"
#include "tools/update_server/kind_folders.h"
#include "tools/update_server/server_error.h"

namespace corvela::update_server {
namespace {

// Lowers only the letters A to Z; bytes of non-ASCII UTF-8 characters are left unchanged.
std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return text;
}

// Clients look names up regardless of letter case, and lists show a
// variant under its base name.
std::string ListedName(const std::string& name) {
  // "APA_de.qxs" lists as "APA.qxs" when SplitLangVariant accepts that base name; any other name
  // lists as itself.
  const auto variant = SplitLangVariant(name);
  return variant ? variant->BaseName : name;
}

// In name order, so that messages come in a stable order.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::filesystem::path& folder) {
  // Sorting directory entries compares their paths, which gives plain byte order.
  std::vector<std::filesystem::directory_entry> entries(std::filesystem::directory_iterator(folder), {});
  std::sort(entries.begin(), entries.end());
  return entries;
}

class TTreeScan {
 public:
  void Folder(const std::filesystem::directory_entry& entry) {
    const std::string folder = entry.path().filename().string();
    std::error_code error;
    // If the type check fails, the entry counts as not a directory. The problem is recorded and
    // the entry's contents are not scanned.
    if (!entry.is_directory(error) || !IsKindFolder(folder)) return Problem(entry.path(), "is not a kind folder");
    std::map<std::string, std::string> listed;  // listed name in lower case -> file name
    for (const auto& file : SortedEntries(entry.path())) {
      const std::string name = file.path().filename().string();
      if (!file.is_regular_file(error)) {
        Problem(file.path(), "is not a file");
      } else if (const std::string problem = NameProblem(name); !problem.empty()) {
        Problem(file.path(), problem);
      } else if (const auto [it, added] = listed.emplace(LowerAscii(ListedName(name)), name);
                 !added && ListedName(it->second) != ListedName(name)) {
        Problem(file.path(), "clashes with " + it->second + ": names may not differ in letter case only");
      } else {
        FFiles.push_back({folder, name, file.path()});
      }
    }
  }

  std::vector<TTreeFile> Result() {
    // Each problem begins with a newline and two spaces, so the message reads as an indented list.
    if (!FProblems.empty()) throw EUpdateServer("the tree cannot be published:" + FProblems);
    std::sort(FFiles.begin(), FFiles.end(), [](const TTreeFile& a, const TTreeFile& b) { return a.Path() < b.Path(); });
    // Moves the files out, so Result is meant to be called once.
    return std::move(FFiles);
  }

 private:
  void Problem(const std::filesystem::path& path, const std::string& why) {
    FProblems.append("\n  ").append(path.string()).append(" ").append(why);
  }

  std::vector<TTreeFile> FFiles;
  std::string FProblems;
};

}  // namespace

// Through the error_code overload, a path that cannot be checked is reported as "not a folder" as
// well.
std::vector<TTreeFile> ScanConfigTree(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) throw EUpdateServer(Quoted(folder) + " is not a folder");
  TTreeScan scan;
  for (const auto& entry : SortedEntries(folder)) scan.Folder(entry);
  return scan.Result();
}

}  // namespace corvela::update_server

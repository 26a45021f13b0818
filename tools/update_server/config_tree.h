// The tree of configuration files that a publish takes in: kind folders
// ("Styles/", "Styles.Volumes/", ...) holding plain files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvela::update_server {

struct TTreeFile {
  std::string Folder;  // "Styles"
  std::string Name;    // "APA.qxs"
  std::filesystem::path Source;

  std::string Path() const { return Folder + '/' + Name; }
};

// The files of the tree in `folder`, ordered by folder and name. Raises
// EUpdateServer listing every entry that does not belong in a tree: other
// folders or files at the top, sub-folders, names a repository does not
// take, and names that differ from another one in letter case only.
std::vector<TTreeFile> ScanConfigTree(const std::filesystem::path& folder);

}  // namespace corvela::update_server

// The folders of the update protocol that a repository and a published tree
// may hold: the kinds' folders and their ".Volumes" twins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvela::update_server {

// Folder names without separator ("Styles", "Styles.Volumes"), in the
// kinds' order.
const std::vector<std::string>& KindFolders();
bool IsKindFolder(std::string_view folder);

}  // namespace corvela::update_server

// The file operations of QXUpgrader, as the operating system provides them.
// Results of changes are reported but callers may ignore them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvela::upgrader {

// The user's temporary folder with its trailing delimiter.
std::u16string TempFolder();

// The path's last component: the file name in it, or the whole path.
std::u16string ExtractFileName(const std::u16string& path);

// Everything up to and including the last delimiter; empty when there is none.
std::u16string ExtractFileDir(const std::u16string& path);

// The name under which the folder's listing holds the file `path` names;
// nothing when there is no such file.
std::optional<std::u16string> StoredFileName(const std::u16string& path);

// The names of the entries in `folder`, in the order the listing gives them.
std::vector<std::u16string> ListFolder(const std::u16string& folder);

// Why the file may not be installed as a program file; nothing when it may.
// A file that someone other than this user or the administrator could have
// placed or changed is refused.
std::optional<std::string> ReplacementRefusal(const std::u16string& path);

// Lets the owner write the file. Other kinds of entry are left as they are.
bool MakeWritable(const std::u16string& path);

// Lets everyone who may read the file run it. Other kinds of entry are left
// as they are.
bool MakeExecutable(const std::u16string& path);

// Moves `source` over `destination` so that `destination` names either the
// old or the complete new file at every moment. The moved file keeps its
// permission bits, and whoever could run the replaced file may run it.
bool MoveFileReplacing(const std::u16string& source, const std::u16string& destination);

bool DeleteFile(const std::u16string& path);

}  // namespace corvela::upgrader

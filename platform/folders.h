// The folders the operating system names for the user and the program.
#pragma once

#include <string>

namespace corvela::platform {

enum class TSpecialFolder { sfAppData, sfPersonal };

// Full path of the running program's own file.
std::u16string ProgramFilePath();

// The user's folder of the given kind, without trailing separator and not
// created; empty when the system cannot name it.
std::u16string SpecialFolderPath(TSpecialFolder folder);

// The user's temporary folder, with trailing separator.
std::u16string TempFolderPath();

// The user's identity as text, for naming a per-user folder beside a shared one.
std::u16string UserIdText();

}  // namespace corvela::platform

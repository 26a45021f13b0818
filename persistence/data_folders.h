// Where the product keeps its data. Every folder result ends with the path
// separator unless said otherwise.
//
// An installation is portable when a "Roaming" folder lies beside the
// program; its user data and documents then live below that folder. The test
// is made once per process, on first use.
#pragma once

#include <string>
#include <string_view>

#include "platform/folders.h"

namespace corvela {

std::u16string GetProgramFileName();
std::u16string GetProgramFolder();
std::u16string GetFileNameWithoutExt(std::u16string_view path);

// The user's special folder with trailing separator, created when missing;
// empty when it cannot be named or created.
std::u16string GetSpecialFolder(platform::TSpecialFolder folder);

bool IsPortableInstall();
std::u16string GetUserDataFolder();
std::u16string GetUserDocumentsFolder();
std::u16string GetConfigFolder();
std::u16string GetConfigFilePath(std::u16string_view name);

// The user's personal documents folder itself, without trailing separator
// and not created; empty when it cannot be named.
std::u16string GetDocumentsPath();

}  // namespace corvela

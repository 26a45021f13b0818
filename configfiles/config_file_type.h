// The kinds of configuration file, in the order every loop over kinds uses.
#pragma once

#include <cstdint>
#include <string>

namespace corvela {

enum class TQXConfigFileType : uint8_t {
  cftUnknown,
  cftConn,
  cftFilter,
  cftStyle,
  cftTheme,
  cftFulltextDB,
  cftRecognizer,
};

inline constexpr TQXConfigFileType kConfigFileTypes[] = {
    TQXConfigFileType::cftUnknown, TQXConfigFileType::cftConn,       TQXConfigFileType::cftFilter,
    TQXConfigFileType::cftStyle,   TQXConfigFileType::cftTheme,      TQXConfigFileType::cftFulltextDB,
    TQXConfigFileType::cftRecognizer,
};

// Folder of a kind in the update protocol, with its trailing backslash:
// "Config\" for cftUnknown, else the kind's relative folder ("Styles\").
std::u16string CfgFileTypeRelPath(TQXConfigFileType kind);
// The same with ".Volumes" before the trailing backslash ("Styles.Volumes\").
std::u16string CfgFileTypeRelPathVolumes(TQXConfigFileType kind);

}  // namespace corvela

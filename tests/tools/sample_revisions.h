// Two revisions of a small tree for the exporting and serving tests: a
// changed, a kept, a deleted and an added file, and settings files with
// and without language versions.
#pragma once

#include <map>
#include <string>

namespace corvela::test {

inline const std::map<std::string, std::string> kFirst{
    {"Styles/APA.qxs", "apa 1"},
    {"Styles/Kept.qxs", "kept"},
    {"Filters/Gone.qxf", "gone soon"},
    {"Config/SysConfig.dat", "system 1"},
    {"Config/SysConfig_en.dat", "system english 1"},
};
inline const std::map<std::string, std::string> kSecond{
    {"Styles/APA.qxs", "apa 2"},
    {"Styles/Kept.qxs", "kept"},
    {"Themes/New Theme.qxm", "new theme"},
    {"Config/SysConfig.dat", "system 2"},
    {"Config/SysConfig_en.dat", "system english 1"},
    {"Config/SysConfig_de.dat", "system german 2"},
};

}  // namespace corvela::test

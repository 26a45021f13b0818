// Start-up and shut-down of the configuration-file classes and of the
// themes, in the places the program's module order gives them.
#pragma once

namespace corvela {

// Trace lines "before QXCfgFileClasses" and "after QXCfgFileClasses" around
// the creation of the shared empty usage record and the clearing of the
// kinds' cached lists; the shut-down frees those lists.
void StartCfgFileClassesModule();
void StopCfgFileClassesModule();

// Trace lines "QXThemeClasses Start" and "QXThemeClasses End" around
// clearing the default theme and creating the theme manager; the shut-down
// frees both.
void StartThemeClassesModule();
void StopThemeClassesModule();

}  // namespace corvela

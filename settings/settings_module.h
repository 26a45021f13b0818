// Start-up and shut-down of the settings classes.
#pragma once

namespace corvela {

void StartSettingsModule();
// Frees the process-wide settings objects.
void StopSettingsModule();

}  // namespace corvela

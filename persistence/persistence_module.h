// Start-up and shut-down of the storage, folder and backup helpers.
#pragma once

namespace corvela {

void StartPersistenceModule();
// Frees the process-wide backup manager.
void StopPersistenceModule();

}  // namespace corvela

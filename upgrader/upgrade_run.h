// One run of QXUpgrader from its command line to the restarted program.
#pragma once

#include <string>
#include <vector>

namespace corvela::upgrader {

// Returns once no application process runs any more and a short grace
// period has passed, so that its files are released. The scans go to the
// diagnostic output once per change of their outcome.
void WaitForApplicationExit();

void RunUpgrade(const std::vector<std::u16string>& arguments);

}  // namespace corvela::upgrader

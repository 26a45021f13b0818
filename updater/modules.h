// The shared modules of CfgUpdater, started in their fixed order and shut
// down in reverse.
#pragma once

#include <cstddef>

namespace corvela {

class TCfgUpdaterModules {
 public:
  // Starts every module; when one fails, those started are shut down again
  // and the error passes on.
  TCfgUpdaterModules();
  ~TCfgUpdaterModules();
  TCfgUpdaterModules(const TCfgUpdaterModules&) = delete;
  TCfgUpdaterModules& operator=(const TCfgUpdaterModules&) = delete;

 private:
  void StopStarted() noexcept;

  size_t FStarted = 0;
};

}  // namespace corvela

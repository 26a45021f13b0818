// Start-up and shut-down of a module run once however often they are asked
// for; the shut-down runs on the last matching request.
#pragma once

namespace corvela {

class TModuleCount {
 public:
  // True for the request that must do the start-up work.
  bool Start() { return FCount++ == 0; }
  // True for the request that must do the shut-down work.
  bool Stop() { return FCount > 0 && --FCount == 0; }

 private:
  int FCount = 0;
};

}  // namespace corvela

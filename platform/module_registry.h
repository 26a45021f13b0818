// Names of the application's running modules that any process of the user
// can look up. An announcement lasts while its object lives and ends with
// its process, however that ends. Names are compared ignoring the case of
// ASCII letters, as the system-wide names of other platforms are.
#pragma once

#include <memory>
#include <string_view>

namespace corvela::platform {

// Announces a module name for the life of the object; several processes may
// announce the same name at once.
class TModuleAnnouncement {
 public:
  explicit TModuleAnnouncement(std::u16string_view name);
  ~TModuleAnnouncement();
  TModuleAnnouncement(const TModuleAnnouncement&) = delete;
  TModuleAnnouncement& operator=(const TModuleAnnouncement&) = delete;

  // False when the name could not be announced: it is empty or longer than
  // the registry takes, or the registry's folder cannot be used.
  bool Announced() const { return FHeld != nullptr; }

 private:
  struct THeld;
  std::unique_ptr<THeld> FHeld;
};

// Whether some live process announces `name`; never waits.
bool IsModuleAnnounced(std::u16string_view name);

}  // namespace corvela::platform

// Where the themes hand their skins: the skin library of the user interface.
#pragma once

#include <string>

#include "persistence/collection.h"

namespace corvela {

class TSkinManager {
 public:
  virtual ~TSkinManager() = default;

  virtual void ClearSkins() = 0;
  // A skin in the skin library's INI form; it registers under its "Name".
  virtual void AddSkin(const TStringList& iniStrings) = 0;
  virtual void SetSelectedSkin(const std::u16string& name) = 0;
};

}  // namespace corvela

// A theme: the colours and fonts of the application's main windows and the
// skin of its toolbars and controls, in a configuration file of the theme
// kind (".qxm"):
//
//   <Theme PropFormat="node"><Desc .../><Def><Colors><ColorForm>-16777201</ColorForm>
//     <ColorText>-16777208</ColorText></Colors><FontsMain><Name>Tahoma</Name><Size>8</Size>
//     </FontsMain><FontsTree>...</FontsTree><SpSkinClassName>...</SpSkinClassName>
//     <SpSkinIniStrings Count="2"><l0>[Skin]</l0><l1>Name=Dark</l1></SpSkinIniStrings></Def></Theme>
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "configfiles/custom_config_file.h"
#include "persistence/collection.h"
#include "persistence/persistent.h"

namespace corvela {

class TThemeConfigFile;

// A colour value: with the high byte 0xFF a system colour whose index is the
// low byte, else red, green and blue from the lowest byte up.
using TColor = uint32_t;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;

// Changes of the colours and fonts mark their theme dirty.
class TThemeColors : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  explicit TThemeColors(TThemeConfigFile& theme) : FTheme(theme) {}
  // Copies both colours; the theme is not marked.
  void Assign(const TThemeColors& source);

  TColor ColorForm() const { return FColorForm; }
  void SetColorForm(TColor value);
  TColor ColorText() const { return FColorText; }
  void SetColorText(TColor value);
  TThemeConfigFile& Theme() const { return FTheme; }

 private:
  TColor FColorForm = 0;
  TColor FColorText = 0;
  TThemeConfigFile& FTheme;
};

class TThemeFonts : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  explicit TThemeFonts(TThemeConfigFile& theme) : FTheme(theme) {}
  // Copies name and size; the theme is not marked.
  void Assign(const TThemeFonts& source);

  // Font family.
  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& value);
  // In points.
  int32_t Size() const { return FSize; }
  void SetSize(int32_t value);
  TThemeConfigFile& Theme() const { return FTheme; }

 private:
  std::u16string FName;
  int32_t FSize = 0;
  TThemeConfigFile& FTheme;
};

class TThemeConfigFile : public TQXCustomConfigFile, public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  TThemeConfigFile();
  ~TThemeConfigFile() override;

  // The header, and from another theme its colours, fonts and skin; the copy
  // is clean.
  void Assign(const TIndependentConfigFile& source) override;

  std::u16string RootName() const override { return u"Theme"; }
  TQXConfigFileType CfgFileType() const override { return TQXConfigFileType::cftTheme; }

  TThemeColors& Colors() const { return *FColors; }
  // The font of the main views.
  TThemeFonts& FontsMain() const { return *FFontsMain; }
  TThemeFonts& FontsTree() const { return *FFontsTree; }
  const std::u16string& SpSkinClassName() const { return FSpSkinClassName; }
  void SetSpSkinClassName(const std::u16string& value) { FSpSkinClassName = value; }
  // The skin in the skin library's INI form, one line per entry.
  TStringList& SpSkinIniStrings() const { return *FSpSkinIniStrings; }

 protected:
  // A theme without skin is empty.
  bool GetIsEmpty() const override { return FSpSkinIniStrings->Count() == 0; }
  // The body is taken whole or not at all, and leaves the theme clean.
  void ReadDef(TXmlNode def) override;
  void WriteDef(TXmlNode def) override;
  // The skin is registered under its theme's name, so a renamed file
  // renames its skin.
  void AssignName(const std::u16string& name) override;

 private:
  friend class TThemeColors;
  friend class TThemeFonts;
  void AssignBody(const TThemeConfigFile& source);

  std::unique_ptr<TThemeColors> FColors;
  std::unique_ptr<TThemeFonts> FFontsMain;
  std::unique_ptr<TThemeFonts> FFontsTree;
  std::u16string FSpSkinClassName;
  std::unique_ptr<TStringList> FSpSkinIniStrings;
};

// Whether `themeName` names the classic theme, letter case included.
bool IsClassicTheme(std::u16string_view themeName);

// The theme to paint with while no theme is switched in: system button-face
// and window-text colours, Tahoma 8 for the main views and Verdana 8 for the
// trees, no skin and no header. Made on first use, never saved.
TThemeConfigFile& DefaultTheme();
// For the module's shut-down.
void FreeDefaultTheme();

}  // namespace corvela

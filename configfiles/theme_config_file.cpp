/*
 * Keeps a theme's colors, fonts and skin in a configuration file's body. The color and font parts
 * hold a reference to their theme and mark it dirty when a setter changes a value. Each class's
 * property table names what ReadDef and WriteDef move between the body and the object. AssignName
 * keeps the skin's Name line equal to the file's name, and DefaultTheme builds one shared theme on
 * first use.
 */
#include "configfiles/theme_config_file.h"

#include "persistence/xml_persist.h"
#include "util/strings.h"

namespace corvela {
namespace {

constexpr char16_t kSkinNameKey[] = u"Name";

// The line of `key` in a list of key=value lines, keys compared ignoring
// letter case; -1 when none.
int IndexOfKey(const TStringList& lines, std::u16string_view key) {
  for (int i = 0; i < lines.Count(); ++i) {
    const std::u16string_view line = lines[i];
    const size_t equals = line.find(u'=');
    // A line without '=' never matches, and the first matching line wins, so a later line with the
    // same key is not found.
    if (equals != std::u16string_view::npos && SameText(line.substr(0, equals), key)) return i;
  }
  return -1;
}

// Built by the first DefaultTheme call and dropped by FreeDefaultTheme; the next call builds it
// again.
std::unique_ptr<TThemeConfigFile> gDefaultTheme;

}  // namespace

const TClassInfo& TThemeColors::StaticClassInfo() {
  // The names under which the body stores the colors; the values are read and written through the
  // accessors, so a read that sets a new value marks the owning theme dirty.
  static const TClassInfo info(u"TThemeColors", nullptr,
                               {
                                   Int(u"ColorForm", Accessors(&TThemeColors::ColorForm, &TThemeColors::SetColorForm)),
                                   Int(u"ColorText", Accessors(&TThemeColors::ColorText, &TThemeColors::SetColorText)),
                               });
  return info;
}

// Copies the fields directly rather than through the setters, so this theme is not marked dirty.
void TThemeColors::Assign(const TThemeColors& source) {
  FColorForm = source.FColorForm;
  FColorText = source.FColorText;
}

void TThemeColors::SetColorForm(TColor value) {
  if (FColorForm == value) return;
  FColorForm = value;
  FTheme.MarkDirty();
}

void TThemeColors::SetColorText(TColor value) {
  if (FColorText == value) return;
  FColorText = value;
  FTheme.MarkDirty();
}

const TClassInfo& TThemeFonts::StaticClassInfo() {
  static const TClassInfo info(u"TThemeFonts", nullptr,
                               {
                                   Str(u"Name", Accessors(&TThemeFonts::Name, &TThemeFonts::SetName)),
                                   Int(u"Size", Accessors(&TThemeFonts::Size, &TThemeFonts::SetSize)),
                               });
  return info;
}

void TThemeFonts::Assign(const TThemeFonts& source) {
  FName = source.FName;
  FSize = source.FSize;
}

void TThemeFonts::SetName(const std::u16string& value) {
  if (FName == value) return;
  FName = value;
  FTheme.MarkDirty();
}

void TThemeFonts::SetSize(int32_t value) {
  if (FSize == value) return;
  FSize = value;
  FTheme.MarkDirty();
}

const TClassInfo& TThemeConfigFile::StaticClassInfo() {
  static const TClassInfo info(u"TThemeConfigFile", nullptr,
                               {
                                   Object(u"Colors", &TThemeConfigFile::FColors),
                                   Object(u"FontsMain", &TThemeConfigFile::FFontsMain),
                                   Object(u"FontsTree", &TThemeConfigFile::FFontsTree),
                                   Str(u"SpSkinClassName", &TThemeConfigFile::FSpSkinClassName),
                                   Object(u"SpSkinIniStrings", &TThemeConfigFile::FSpSkinIniStrings),
                               });
  return info;
}

TThemeConfigFile::TThemeConfigFile()
    : FColors(std::make_unique<TThemeColors>(*this)),
      FFontsMain(std::make_unique<TThemeFonts>(*this)),
      FFontsTree(std::make_unique<TThemeFonts>(*this)),
      FSpSkinIniStrings(std::make_unique<TStringList>()) {}

TThemeConfigFile::~TThemeConfigFile() = default;

void TThemeConfigFile::Assign(const TIndependentConfigFile& source) {
  // A source of another class gives only its header and name; this theme keeps its own colors,
  // fonts and skin.
  TQXCustomConfigFile::Assign(source);
  if (const auto* theme = dynamic_cast<const TThemeConfigFile*>(&source)) AssignBody(*theme);
}

void TThemeConfigFile::ReadDef(TXmlNode def) {
  // Read aside first: a property that cannot be read would otherwise leave
  // the theme half old, half new.
  TThemeConfigFile read;
  ReadObjectFromNode(def, read, false);
  // AssignBody bypasses the setters, and clearing IsDirty leaves the theme clean after a load.
  AssignBody(read);
  SetIsDirty(false);
}

void TThemeConfigFile::WriteDef(TXmlNode def) { WriteObjectToNode(def, *this, false); }

// Only a theme with skin lines gets a Name line. For the name "Blue": a line "Name=Red" is
// replaced by "Name=Blue", a line "name=Blue" stays as it is, and lines without a Name key get
// "Name=Blue" appended.
void TThemeConfigFile::AssignName(const std::u16string& name) {
  TQXCustomConfigFile::AssignName(name);
  if (FSpSkinIniStrings->Count() == 0) return;
  const std::u16string line = std::u16string(kSkinNameKey) + u"=" + name;
  const int index = IndexOfKey(*FSpSkinIniStrings, kSkinNameKey);
  if (index < 0) {
    FSpSkinIniStrings->Add(line);
    return;
  }
  std::u16string& old = (*FSpSkinIniStrings)[index];
  // The '=' is present, since IndexOfKey found this line by it.
  if (std::u16string_view(old).substr(old.find(u'=') + 1) != name) old = line;
}

void TThemeConfigFile::AssignBody(const TThemeConfigFile& source) {
  FColors->Assign(*source.FColors);
  FFontsMain->Assign(*source.FFontsMain);
  FFontsTree->Assign(*source.FFontsTree);
  FSpSkinClassName = source.FSpSkinClassName;
  FSpSkinIniStrings->Clear();
  for (const std::u16string& line : source.FSpSkinIniStrings->Lines()) FSpSkinIniStrings->Add(line);
}

bool IsClassicTheme(std::u16string_view themeName) { return themeName == u"Classic"; }

// The setters mark the new theme dirty, so its flag is cleared before it is shared; the reference
// stays valid until FreeDefaultTheme.
TThemeConfigFile& DefaultTheme() {
  if (!gDefaultTheme) {
    auto theme = std::make_unique<TThemeConfigFile>();
    theme->Colors().SetColorForm(clBtnFace);
    theme->Colors().SetColorText(clWindowText);
    theme->FontsMain().SetName(u"Tahoma");
    theme->FontsMain().SetSize(8);
    theme->FontsTree().SetName(u"Verdana");
    theme->FontsTree().SetSize(8);
    theme->SetIsDirty(false);
    gDefaultTheme = std::move(theme);
  }
  return *gDefaultTheme;
}

void FreeDefaultTheme() { gDefaultTheme.reset(); }

}  // namespace corvela

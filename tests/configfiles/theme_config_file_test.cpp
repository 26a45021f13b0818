// Theme files against real files in a temporary folder.
#include "configfiles/theme_config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/config_date_text.h"
#include "configfiles/config_file_errors.h"
#include "persistence/storage.h"
#include "persistence/xml_persist.h"
#include "tests/test_support.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// UTF-8 copies, so that gtest prints readable values when a comparison fails.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// The body of a theme, for comparing.
std::string Body(const TThemeConfigFile& theme) {
  // Colours, both fonts, the skin class name and the skin lines, joined with "," and "|". Title,
  // name and dates are left out, so themes with different headers can still have equal bodies. A
  // fresh theme gives "0,0|,0|,0||".
  std::string out = std::to_string(theme.Colors().ColorForm()) + "," + std::to_string(theme.Colors().ColorText()) +
                    "|" + U8(theme.FontsMain().Name()) + "," + std::to_string(theme.FontsMain().Size()) + "|" +
                    U8(theme.FontsTree().Name()) + "," + std::to_string(theme.FontsTree().Size()) + "|" +
                    U8(theme.SpSkinClassName()) + "|";
  // Each line ends with ";", so an empty line still shows: {"[Skin]", "", "Name=Dark"} gives
  // "[Skin];;Name=Dark;".
  for (const std::u16string& line : theme.SpSkinIniStrings().Lines()) out += U8(line) + ";";
  return out;
}

void SetSkin(TThemeConfigFile& theme, std::initializer_list<const char16_t*> lines) {
  // Cleared first, so the skin holds exactly the given lines and nothing from before.
  theme.SpSkinIniStrings().Clear();
  for (const char16_t* line : lines) theme.SpSkinIniStrings().Add(line);
}

// A dark theme with every body value set.
void MakeDark(TThemeConfigFile& theme) {
  theme.SetTitle(u"Dark theme");
  theme.Colors().SetColorForm(clBtnFace);
  theme.Colors().SetColorText(0x0000FF);
  theme.FontsMain().SetName(u"Tahoma");
  theme.FontsMain().SetSize(8);
  // The tree font keeps no name, so the saved file has only Size under FontsTree.
  theme.FontsTree().SetSize(9);
  theme.SetSpSkinClassName(u"TSpTBXSkin");
  // The empty middle line checks how gaps in the skin are written and read back.
  SetSkin(theme, {u"[Skin]", u"", u"Name=Dark"});
}

class ThemeConfigFileTest : public ::testing::Test {
 protected:
  // Each test starts the module and stops it again; observers are freed only after the stop.
  ThemeConfigFileTest() { StartConfigFileTypesModule(); }
  ~ThemeConfigFileTest() override {
    StopConfigFileTypesModule();
    FreeCfgFileObservers();
  }

  test::TTempDir FDir;
  // XDG_DATA_HOME and XDG_DOCUMENTS_DIR point below the temporary folder for the fixture's
  // lifetime.
  test::TScopedEnv FData{"XDG_DATA_HOME", (FDir / "data").string()};
  test::TScopedEnv FDocs{"XDG_DOCUMENTS_DIR", (FDir / "docs").string()};
};

TEST_F(ThemeConfigFileTest, TheFileHoldsTheBodyInNodeFormUnderTheThemeRoot) {
  const std::u16string path = FDir.File("Dark.qxm");
  TThemeConfigFile dark;
  MakeDark(dark);
  dark.SaveToFile(path);
  std::u16string text;
  ASSERT_TRUE(ReadTextFile(path, text, true));
  // Both dates in the expected text are the modified date, since a new theme's first save gives
  // the created date the same value.
  const std::u16string date = ConfigDateToText(dark.DateModified());
  // The empty skin line is not written as an element: Count="3" with only l0 and l2 is what keeps
  // it in place.
  EXPECT_EQ(U8(text), U8(u"<Theme PropFormat=\"node\"><Desc DateModified=\"" + date + u"\" DateCreated=\"" + date +
                         u"\" Title=\"Dark theme\" Version=\"200\"/><Def><Colors><ColorForm>-16777201</ColorForm>"
                         u"<ColorText>255</ColorText></Colors><FontsMain><Name>Tahoma</Name><Size>8</Size></FontsMain>"
                         u"<FontsTree><Size>9</Size></FontsTree><SpSkinClassName>TSpTBXSkin</SpSkinClassName>"
                         u"<SpSkinIniStrings Count=\"3\"><l0>[Skin]</l0><l2>Name=Dark</l2></SpSkinIniStrings></Def>"
                         u"</Theme>\n"));
  // Each save must still write a single PropFormat attribute on the root.
  EXPECT_EQ(dark.SaveToString(u"Dark").find(u"PropFormat"), dark.SaveToString(u"Dark").rfind(u"PropFormat"))
      << "one attribute however often the object is written";

  TThemeConfigFile loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(Body(loaded), Body(dark));
  EXPECT_EQ(U8(loaded.Title()), "Dark theme");
  // The display name keeps the file's extension, unlike the name.
  EXPECT_EQ(U8(loaded.GetDisplayName()), "Dark.qxm");
  // A freshly loaded theme has no unsaved changes.
  EXPECT_FALSE(loaded.IsDirty());
  EXPECT_FALSE(loaded.IsEmpty());

  TThemeConfigFile wrongRoot;
  // Every "Theme" is replaced, so the root becomes QXConfigFile; the theme loader rejects that
  // root with EQXConfigFile.
  ASSERT_TRUE(WriteTextFile(path, StringReplace(text, u"Theme", u"QXConfigFile"), true));
  EXPECT_THROW(wrongRoot.LoadFromFile(path), EQXConfigFile);
}

TEST_F(ThemeConfigFileTest, ABodyThatCannotBeReadLeavesTheThemesBodyAsItWas) {
  const std::u16string path = FDir.File("Dark.qxm");
  TThemeConfigFile dark;
  MakeDark(dark);
  const std::u16string text = dark.SaveToString(u"Dark");
  // "nine" makes the tree font's size unreadable, so loading must fail partway through the body.
  ASSERT_TRUE(WriteTextFile(path, StringReplace(text, u"<Size>9</Size>", u"<Size>nine</Size>"), true));

  TThemeConfigFile theme;
  // A non-default value, so a body left as it was can be told from one reset to defaults.
  theme.FontsMain().SetName(u"Arial");
  const std::string before = Body(theme);
  try {
    theme.LoadFromFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const ENativeXMLPersistent& error) {
    EXPECT_EQ(U8(error.Message()), "Invalid integer value (nine).");
  }
  // A failed load changes none of the body, not even the parts read before the bad value.
  EXPECT_EQ(Body(theme), before);
}

TEST_F(ThemeConfigFileTest, AssignCopiesTheWholeThemeAndLeavesTheCopyClean) {
  TThemeConfigFile dark;
  MakeDark(dark);
  // Saving under "Dark" gives the source that name, which Assign must carry over to the copy.
  dark.SaveToString(u"Dark");
  TThemeConfigFile copy;
  // An edit before Assign; the copy must still end up clean.
  copy.SetMemo(u"edited");
  copy.Assign(dark);
  EXPECT_EQ(Body(copy), Body(dark));
  EXPECT_EQ(U8(copy.Name()), "Dark");
  EXPECT_FALSE(copy.IsDirty());

  TQXCustomConfigFile plain;
  plain.SetTitle(u"Plain");
  // A plain file brings its header, such as the title, but no body, so the copy keeps the dark
  // body.
  copy.Assign(plain);
  EXPECT_EQ(U8(copy.Title()), "Plain");
  EXPECT_EQ(Body(copy), Body(dark)) << "a file of another kind has no body to give";
}

TEST_F(ThemeConfigFileTest, OnlyChangedColoursAndFontsMarkTheThemeDirty) {
  TThemeConfigFile theme;
  MakeDark(theme);
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    bool Dirty;
  };
  // Setting a value the theme already has leaves it clean; a different value marks it dirty.
  const TCase cases[] = {
      {"same form colour", [&] { theme.Colors().SetColorForm(clBtnFace); }, false},
      {"same text colour", [&] { theme.Colors().SetColorText(0x0000FF); }, false},
      {"same font", [&] { theme.FontsMain().SetName(u"Tahoma"); }, false},
      {"same size", [&] { theme.FontsTree().SetSize(9); }, false},
      {"form colour", [&] { theme.Colors().SetColorForm(0); }, true},
      {"text colour", [&] { theme.Colors().SetColorText(clWindowText); }, true},
      {"main font", [&] { theme.FontsMain().SetName(u"Arial"); }, true},
      {"tree size", [&] { theme.FontsTree().SetSize(10); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared before each case, so each change is judged alone.
    theme.SetIsDirty(false);
    c.Change();
    EXPECT_EQ(theme.IsDirty(), c.Dirty);
  }
  // The colour and font groups hand back the theme that owns them.
  EXPECT_EQ(&theme.Colors().Theme(), &theme);
  EXPECT_EQ(&theme.FontsTree().Theme(), &theme);
}

TEST_F(ThemeConfigFileTest, AThemeLoadedUnderAnotherNameRenamesItsSkin) {
  struct TCase {
    const char* Name;
    std::initializer_list<const char16_t*> Skin;
    std::string Expected;
  };
  // Loaded as Renamed.qxm, the first line whose key is "Name" in any case gets the value Renamed
  // and later ones stay; a skin without such a line gets one appended; a value holding "=" is
  // replaced whole; an empty skin stays empty.
  const TCase cases[] = {
      {"other name", {u"[Skin]", u"Name=Dark", u"Name=Second"}, "[Skin];Name=Renamed;Name=Second;"},
      {"same name, other key case", {u"[Skin]", u"NAME=Renamed"}, "[Skin];NAME=Renamed;"},
      {"no name line", {u"[Skin]", u"Names=x", u"Color=1"}, "[Skin];Names=x;Color=1;Name=Renamed;"},
      {"value with =", {u"Name=a=b"}, "Name=Renamed;"},
      {"no skin", {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TThemeConfigFile theme;
    SetSkin(theme, c.Skin);
    theme.SaveToFile(FDir.File("Dark.qxm"));
    // The copy keeps the skin saved under the old file name, while the file it is loaded from now
    // has another name.
    std::filesystem::copy_file(FDir / "Dark.qxm", FDir / "Renamed.qxm",
                               std::filesystem::copy_options::overwrite_existing);
    TThemeConfigFile renamed;
    renamed.LoadFromFile(FDir.File("Renamed.qxm"));
    // "0,0|,0|,0||" is a fresh theme's body, since only the skin was set before the save.
    EXPECT_EQ(Body(renamed), "0,0|,0|,0||" + c.Expected);
    // Any skin line makes the theme non-empty; with none it counts as empty.
    EXPECT_EQ(renamed.IsEmpty(), c.Skin.size() == 0);
  }
}

TEST(ThemeNames, OnlyClassicIsTheClassicTheme) {
  EXPECT_TRUE(IsClassicTheme(u"Classic"));
  // The match is exact: case, trailing spaces and the empty name all fail.
  for (const char16_t* other : {u"classic", u"CLASSIC", u"Classic ", u"", u"Dark"}) EXPECT_FALSE(IsClassicTheme(other));
}

TEST(DefaultTheme, IsMadeOnceWithSystemColoursAndTheStandardFonts) {
  // Freed first, so the default is made in this test whatever earlier tests left behind.
  FreeDefaultTheme();
  TThemeConfigFile& theme = DefaultTheme();
  // A second call returns the same object, so the theme is made only once.
  EXPECT_EQ(&DefaultTheme(), &theme);
  EXPECT_EQ(Body(theme), std::to_string(clBtnFace) + "," + std::to_string(clWindowText) + "|Tahoma,8|Verdana,8||");
  EXPECT_TRUE(theme.Title().empty() && theme.Name().empty());
  EXPECT_EQ(theme.DateCreated(), 0);
  EXPECT_TRUE(theme.IsEmpty());
  EXPECT_FALSE(theme.IsDirty());
  // Freed again, so later tests do not get this instance.
  FreeDefaultTheme();
}

}  // namespace
}  // namespace corvela

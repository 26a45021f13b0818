// Themes loaded by name from their listings and switched in, against real
// theme files in a temporary folder.
#include "configfiles/theme_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configfiles/config_file_errors.h"
#include "configfiles/config_file_modules.h"
#include "configfiles/theme_config_list.h"
#include "tests/configfiles/config_kind_fixture.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using enum TQXConfigFileType;

// UTF-8 copies, so that gtest prints readable values when a comparison fails.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// What the themes asked of the skin library, one line per call.
class TRecordingSkinManager : public TSkinManager {
 public:
  // One entry per call, in call order: "clear", "add" followed by the skin lines, or "select"
  // followed by the name.
  std::vector<std::string> Calls;

  void ClearSkins() override { Calls.push_back("clear"); }
  void AddSkin(const TStringList& iniStrings) override {
    std::string call = "add";
    // Lines are joined with spaces: [Skin] and Name=Dark give "add [Skin] Name=Dark".
    for (const std::u16string& line : iniStrings.Lines()) call.append(" ").append(U8(line));
    Calls.push_back(call);
  }
  void SetSelectedSkin(const std::u16string& name) override { Calls.push_back("select " + U8(name)); }
};

class ThemeManagerTest : public test::ConfigKindTest {
 protected:
  ThemeManagerTest() {
    // The module is started before the skin manager is set, since ThemeManager() throws while the
    // module is stopped.
    StartThemeClassesModule();
    ThemeManager().SetSkinManager(&FSkins);
  }
  ~ThemeManagerTest() override { StopThemeClassesModule(); }

  // A theme file with a skin whose name is the theme's.
  static void PutTheme(bool isUser, const std::u16string& name, int colorText) {
    TThemeConfigFile theme;
    theme.SetTitle(name);
    // The text colour tells apart the files of the same name in the system and user folders.
    theme.Colors().SetColorText(static_cast<TColor>(colorText));
    theme.SpSkinIniStrings().Add(u"[Skin]");
    // The skin's name equals the theme's, so loading leaves it as written.
    theme.SpSkinIniStrings().Add(u"Name=" + name);
    const std::u16string folder = Folder(cftTheme, isUser);
    ASSERT_TRUE(ForceDirectories(folder));
    theme.SaveToFile(folder + name + u".qxm");
  }

  TRecordingSkinManager FSkins;
};

TEST_F(ThemeManagerTest, ThemesAreLoadedByNameSystemThemesFirst) {
  // The system Dark has colour 1, the user Dark 2 and the user-only Mine 3.
  PutTheme(false, u"Dark", 1);
  PutTheme(true, u"Dark", 2);
  PutTheme(true, u"Mine", 3);
  struct TCase {
    const char16_t* Name;
    int ColorText;
  };
  // "Dark" must give the system copy's 1; "mine" finds Mine despite the case; "None" finds
  // nothing, shown as -1.
  for (const TCase c : {TCase{u"Dark", 1}, TCase{u"mine", 3}, TCase{u"None", -1}}) {
    SCOPED_TRACE(U8(c.Name));
    const std::shared_ptr<TThemeConfigFile> theme = TThemeConfigList::GetTheme(c.Name);
    EXPECT_EQ(theme ? static_cast<int>(theme->Colors().ColorText()) : -1, c.ColorText);
    if (!theme) continue;
    // The listing item holds the very object that GetTheme returned.
    EXPECT_EQ(TQXCustomConfigList::FindByNameAll<TThemeConfigList>(c.Name)->CfgFile(), theme)
        << "kept by its listing item";
    EXPECT_FALSE(theme->IsDirty());
  }
  EXPECT_EQ(U8(TQXCustomConfigList::InstanceSys<TThemeConfigList>().RootName()), "ThemeList");
}

TEST_F(ThemeManagerTest, AThemeThatCannotBeLoadedLeavesTheItemWithoutATheme) {
  PutTheme(true, u"Broken", 1);
  ASSERT_NE(TThemeConfigList::GetTheme(u"Broken"), nullptr);
  // A cut-off file replaces one that has already loaded once.
  ASSERT_TRUE(WriteTextFile(Folder(cftTheme, true) + u"Broken.qxm", u"<Theme><Desc", true));
  EXPECT_THROW(TThemeConfigList::GetTheme(u"Broken"), EQXConfigFile);
  // The failed reload takes the old theme away from the item rather than keeping it.
  EXPECT_EQ(TQXCustomConfigList::FindByNameAll<TThemeConfigList>(u"Broken")->CfgFile(), nullptr);
}

TEST_F(ThemeManagerTest, SwitchingHandsTheThemesSkinToTheSkinManager) {
  PutTheme(true, u"Dark", 1);
  TQXThemeManager& manager = ThemeManager();
  EXPECT_EQ(&CurrentTheme(), &DefaultTheme());

  // The lower-case name still switches; the skin is cleared, added and then selected by the name
  // in its Name line.
  EXPECT_TRUE(manager.SwitchTheme(u"dark"));
  EXPECT_EQ(FSkins.Calls, (std::vector<std::string>{"clear", "add [Skin] Name=Dark", "select Dark"}))
      << "the skin is selected under the name it registers with";
  EXPECT_EQ(U8(manager.ThemeName()), "Dark");
  EXPECT_EQ(&CurrentTheme(), manager.CurrTheme());
  EXPECT_EQ(CurrentTheme().Colors().ColorText(), 1u);

  FSkins.Calls.clear();
  // An unknown name returns false and clears the skins without adding any.
  EXPECT_FALSE(manager.SwitchTheme(u"Unknown"));
  EXPECT_EQ(FSkins.Calls, std::vector<std::string>{"clear"});
  EXPECT_EQ(U8(manager.ThemeName()), "Dark") << "the name stays";
  // With no current theme, CurrentTheme() falls back to the default theme.
  EXPECT_EQ(manager.CurrTheme(), nullptr);
  EXPECT_EQ(&CurrentTheme(), &DefaultTheme());
}

TEST_F(ThemeManagerTest, TheCurrentThemeOutlivesItsListingItemsHoldOnIt) {
  PutTheme(true, u"Dark", 7);
  TQXThemeManager& manager = ThemeManager();
  ASSERT_TRUE(manager.SwitchTheme(u"Dark"));

  // Loading again lets the item's old theme go; a failed switch keeps the
  // current theme; freeing the listings frees the items.
  ASSERT_NE(TThemeConfigList::GetTheme(u"Dark"), nullptr);
  ASSERT_TRUE(WriteTextFile(Folder(cftTheme, true) + u"Dark.qxm", u"<Theme><Desc", true));
  // An unreadable file throws, unlike an unknown name, which returns false.
  EXPECT_THROW(manager.SwitchTheme(u"Dark"), EQXConfigFile);
  TQXCustomConfigList::FreeInstances();

  // The manager still holds the theme that was current before the failed switch, after the
  // listings are freed.
  ASSERT_NE(manager.CurrTheme(), nullptr);
  EXPECT_EQ(CurrentTheme().Colors().ColorText(), 7u);
  EXPECT_EQ(U8(CurrentTheme().Name()), "Dark");
}

TEST_F(ThemeManagerTest, OnlyTheThemeNamedClassicExactlyIsTheClassicTheme) {
  struct TCase {
    const char16_t* Name;
    bool Classic;
  };
  for (const TCase c : {TCase{u"Classic", true}, TCase{u"classic", false}, TCase{u"Classic2", false}}) {
    SCOPED_TRACE(U8(c.Name));
    // Freeing the listings and removing the docs folder means each case finds only its own theme
    // file.
    TQXCustomConfigList::FreeInstances();
    std::filesystem::remove_all(FDir / "docs");
    PutTheme(true, c.Name, 1);
    ASSERT_TRUE(ThemeManager().SwitchTheme(c.Name));
    // Only the exact name "Classic" counts; case and extra characters both fail.
    EXPECT_EQ(ThemeManager().IsClassicTheme(), c.Classic);
  }
}

TEST(ThemeModule, MakesTheManagerAtStartAndFreesItAtExit) {
  // The manager exists only between the start and the stop of the module, and asking for it at any
  // other time throws.
  EXPECT_THROW(ThemeManager(), Exception);
  StartThemeClassesModule();
  EXPECT_EQ(ThemeManager().CurrTheme(), nullptr);
  EXPECT_EQ(U8(ThemeManager().ThemeName()), "");
  // With no theme switched in, CurrentTheme() is the same object on each call, with the standard
  // Verdana tree font.
  EXPECT_EQ(&CurrentTheme(), &CurrentTheme());
  EXPECT_EQ(CurrentTheme().FontsTree().Name(), u"Verdana");
  StopThemeClassesModule();
  EXPECT_THROW(ThemeManager(), Exception);
}

}  // namespace
}  // namespace corvela

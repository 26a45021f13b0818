/*
 * Tests the user settings object: saving writes only values that differ from their declared
 * defaults; loading fills missing elements with declared defaults, migrates older preview elements
 * and replaces unusable values; and the shared accessor restores a broken file from its backup.
 * The fixture points the data and documents folders at a temporary directory through scoped
 * environment variables. It writes enciphered XML straight into UserConfig.dat. After each test it
 * frees the global settings, config manager and notifier, so the process-wide accessor starts
 * fresh. A derived fixture counts calls on four notifier events to check which setters and loads
 * announce changes.
 */
#include "settings/config_user.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "settings/settings_module.h"
#include "tests/test_support.h"
#include "util/exception.h"
#include "util/notifier.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using TLines = std::vector<std::u16string>;

// Brackets every test with a private data folder and a fresh set of globals, so tests never see
// each other's files or cached objects.
class ConfigUserTest : public ::testing::Test {
 protected:
  // Sets XDG_DATA_HOME and XDG_DOCUMENTS_DIR under the temporary directory before any settings
  // code runs. It also creates the config folder, so the helpers below can write the user file
  // there directly.
  ConfigUserTest()
      : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()),
        FDocuments("XDG_DOCUMENTS_DIR", (FDir.Path() / "docs").string()) {
    std::filesystem::create_directories(ConfigFolder());
  }
  // Frees the user settings, then the config manager, then the notifier, so the next test's
  // accessor loads anew. The environment variables are restored only afterwards, when the members
  // are destroyed in reverse order.
  ~ConfigUserTest() override {
    FreeConfigUser();
    FreeConfigManager();
    FreeGlobalNotifier();
  }

  // The folder the tests expect the settings code to use under XDG_DATA_HOME, for example
  // <tmp>/data/Corvela/Config.
  std::filesystem::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }
  std::filesystem::path UserFile() const { return ConfigFolder() / "UserConfig.dat"; }
  // value_or turns a file that does not decipher into a marker string, so a failed comparison
  // prints the marker instead of failing elsewhere.
  std::string DecodedUserFile() const { return DecodeData(test::ReadBytes(UserFile())).value_or("<undecipherable>"); }
  // Wraps inner in the root element, with the node property format, and the settings element,
  // adding the trailing newline that Save also produces, then enciphers the result. An empty inner
  // gives a settings element with no children.
  void WriteUserXml(const std::string& inner) const {
    test::WriteBytes(UserFile(), EncodeData("<QXUser PropFormat=\"node\"><TQXConfigUser>" + inner +
                                            "</TQXConfigUser></QXUser>\n"));
  }
  // A new object loaded from a file holding `inner` as its settings.
  std::unique_ptr<TQXConfigUser> Loaded(const std::string& inner) const {
    WriteUserXml(inner);
    auto settings = std::make_unique<TQXConfigUser>();
    settings->Load();
    return settings;
  }

  // Must stay declared before FData and FDocuments, because their initializers call FDir.Path()
  // and members are built in declaration order.
  test::TTempDir FDir;
  test::TScopedEnv FData;
  test::TScopedEnv FDocuments;
};

// Saving an untouched object writes only properties whose value differs from their declared
// default, plus those declared without one. The exact string also fixes element order, so a change
// in property order or in any initial or default value shows up here.
TEST_F(ConfigUserTest, AFreshObjectWritesOnlyValuesOffTheirDeclaredDefaultOrWithoutOne) {
  // The note editor block appears on its own and again inside each of the three detail views, so
  // it is built once and concatenated.
  const std::string noteEditor =
      "<NoteEditor><Equation><CopyTexOnly>0</CopyTexOnly><EditorFontSize>0</EditorFontSize></Equation>"
      "<FontBackgroundColor>536870911</FontBackgroundColor><NewNoteFontName>Verdana</NewNoteFontName>"
      "<PanelWidth>0</PanelWidth><SmartIndent>0</SmartIndent><NoteNavigateInLeft>0</NoteNavigateInLeft>"
      "</NoteEditor>";
  const std::string detailView =
      noteEditor + "<DetailViewLayout><FirstColumn>400</FirstColumn><SecondColumn>300</SecondColumn></DetailViewLayout>";
  // The preview and summary panes write the same three properties, so one string serves both.
  const std::string preview = "<FontSize>0</FontSize><UseFontName>0</UseFontName><UseFontSize>0</UseFontSize>";
  // Only the note and ref batch replace dialogs exist; there is no mind variant.
  const std::string batchReplace = "<FindCase>0</FindCase><FindRegex>0</FindRegex><FindWhole>0</FindWhole>";
  TQXConfigUser settings;
  settings.Save();
  EXPECT_EQ(DecodedUserFile(),
            "<QXUser PropFormat=\"node\"><TQXConfigUser>"
            "<CarsiLogin>0</CarsiLogin>"
            "<DlgAttachLinker><Threshold>0</Threshold></DlgAttachLinker>"
            "<DlgAttachMgr><RepairCondition>arcAttachDir</RepairCondition><RFField>title</RFField></DlgAttachMgr>"
            "<DlgFindDup><FindDupParams><CaseInsensitive>1</CaseInsensitive></FindDupParams></DlgFindDup>"
            "<DlgLabelsEditor><TagsCloud><HideUnrelated>0</HideUnrelated><SortType>tcstByFrequency</SortType>"
            "</TagsCloud></DlgLabelsEditor>"
            "<DlgRefImport><AutoClose>1</AutoClose><DefaultValuesOverwrite>0</DefaultValuesOverwrite></DlgRefImport>"
            "<DlgRefImportFile><DefaultValuesOverwrite>0</DefaultValuesOverwrite><DontRecognize>0</DontRecognize>"
            "<DontUpdate>0</DontUpdate><ViewMore>0</ViewMore></DlgRefImportFile>"
            "<DlgRefExport><ToClipBoard>0</ToClipBoard><EncodeType>fetUnicode</EncodeType></DlgRefExport>"
            "<IsAutoCheckUpdate>0</IsAutoCheckUpdate>"
            "<MainFormLayout><Detail>0</Detail><List>0</List><Tree>0</Tree></MainFormLayout>"
            "<MoveAttachFileWhenModifyItem>0</MoveAttachFileWhenModifyItem>"
            "<NewLibraryWizard>0</NewLibraryWizard>" +
                noteEditor + "<PreviewPreview>" + preview + "</PreviewPreview><PreviewSummary>" + preview +
                "</PreviewSummary>"
                "<TagsCloud><HideUnrelated>1</HideUnrelated><SortType>tcstByNameNoCase</SortType></TagsCloud>"
                "<UserInfo><AsNoteAuthor>0</AsNoteAuthor></UserInfo>"
                "<_DetailViewNote>" +
                detailView + "</_DetailViewNote><_DetailViewRef>" + detailView + "</_DetailViewRef><_DetailViewMind>" +
                detailView + "</_DetailViewMind><_DlgBatchReplaceNote>" + batchReplace +
                "</_DlgBatchReplaceNote><_DlgBatchReplaceRef>" + batchReplace +
                "</_DlgBatchReplaceRef>"
                "<OpenPdfUseQX>0</OpenPdfUseQX>"
                "<PDFViewBackgroundColor>0</PDFViewBackgroundColor>"
                "<RemindWhenClose>0</RemindWhenClose>"
                "<FullIndexPort>0</FullIndexPort>"
                "<dpiAwareness>1</dpiAwareness>"
                "</TQXConfigUser></QXUser>\n");
}

// Compares a fresh object with one loaded from a file that holds only ServerSelected. Top-level
// properties with a declared default move from their initial value to that default; CarsiLogin,
// for example, goes from false to true. Properties without one read as zero or false, so
// dpiAwareness goes from true to false. Sub-configurations whose element is absent keep their
// initial values.
TEST_F(ConfigUserTest, MissingElementsReadAsTheirDeclaredDefaultsNotTheInitialValues) {
  TQXConfigUser fresh;
  const auto loaded = Loaded("<ServerSelected>update2.example</ServerSelected>");
  // Value reads each property as int64_t, so booleans, enumerations and integers share one table.
  // Initial is what the constructor leaves, and AfterLoad is what Load leaves.
  const struct {
    const char* Name;
    std::function<int64_t(const TQXConfigUser&)> Value;
    int64_t Initial;
    int64_t AfterLoad;
  } cases[] = {
      {"CarsiLogin", [](const TQXConfigUser& s) { return s.CarsiLogin; }, false, true},
      {"MoveAttachFileWhenModifyItem", [](const TQXConfigUser& s) { return s.MoveAttachFileWhenModifyItem; }, false,
       true},
      {"NewLibraryWizard", [](const TQXConfigUser& s) { return s.NewLibraryWizard; }, false, true},
      {"OpenPdfUseQX", [](const TQXConfigUser& s) { return s.OpenPdfUseQX; }, false, true},
      {"RemindWhenClose", [](const TQXConfigUser& s) { return s.RemindWhenClose; }, false, true},
      {"PDFViewBackgroundColor", [](const TQXConfigUser& s) { return s.PDFViewBackgroundColor; }, 0, 536870911},
      {"FullIndexPort", [](const TQXConfigUser& s) { return s.FullIndexPort; }, 0, 4080},
      {"ProxyOnlineSearch", [](const TQXConfigUser& s) { return s.ProxyOnlineSearch; }, 2147483647, 2147483647},
      {"ProxyCfgUpdate", [](const TQXConfigUser& s) { return s.ProxyCfgUpdate; }, -1, -1},
      {"dpiAwareness (no default)", [](const TQXConfigUser& s) { return s.dpiAwareness; }, true, false},
      {"IsAutoCheckUpdate (no default)", [](const TQXConfigUser& s) { return s.IsAutoCheckUpdate; }, false, false},
      // Sub-configurations without an element keep what they hold.
      {"DlgRefImport.AutoClose", [](const TQXConfigUser& s) { return s.DlgRefImport.AutoClose; }, true, true},
      {"TagsCloud.HideUnrelated", [](const TQXConfigUser& s) { return s.TagsCloud.HideUnrelated; }, true, true},
  };
  // SCOPED_TRACE adds the row name to any failure, since the compared numbers alone would not say
  // which property failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Value(fresh), c.Initial);
    EXPECT_EQ(c.Value(*loaded), c.AfterLoad);
  }
  EXPECT_EQ(loaded->ServerSelected, u"update2.example");
}

// Once a sub-configuration element is present, its missing children take their declared defaults
// like top-level ones. DlgRefImport.AutoClose becomes false although a fresh object holds true,
// and NewNoteFontName becomes empty although a fresh object saves Verdana.
TEST_F(ConfigUserTest, ASubConfigurationElementReadsItsMissingPropertiesAsDeclared) {
  const auto loaded = Loaded(
      "<DlgRefImport><FileName>refs.ris</FileName></DlgRefImport>"
      "<NoteEditor><ActivePanel>2</ActivePanel></NoteEditor>"
      "<DlgAttachMgr><RFNumMode>4</RFNumMode></DlgAttachMgr>");
  EXPECT_FALSE(loaded->DlgRefImport.AutoClose);
  EXPECT_EQ(loaded->DlgRefImport.FileName, u"refs.ris");
  const TQXConfigNoteEditor& editor = loaded->NoteEditor();
  EXPECT_EQ(editor.ActivePanel, 2);
  EXPECT_EQ(editor.FontBackgroundColor, -16777211);
  EXPECT_EQ(editor.PanelWidth, kNoDefault);
  EXPECT_TRUE(editor.NoteNavigateInLeft);
  EXPECT_EQ(editor.NewNoteFontName, u"");
  // EditorFontSize stays zero because the Equation element nested inside NoteEditor is itself
  // absent.
  EXPECT_EQ(editor.Equation.EditorFontSize, 0);  // its element is missing
  EXPECT_EQ(loaded->DlgAttachMgr.RepairCondition, TAttachRepairCondition::arcAttachDir);
  EXPECT_EQ(loaded->DlgAttachMgr.RFField, u"");
  EXPECT_EQ(loaded->DlgAttachMgr.RFNumMode, 4);
}

// An enumeration without declared default that the file lacks reads as
// its first identifier, a value the writer writes again.
TEST_F(ConfigUserTest, MissingEnumerationsWithoutDefaultReadAsTheirFirstValueAndAreSavedAgain) {
  // Each sub-element here leaves out the enumeration under test but holds another child, so the
  // sub-configuration is read rather than kept.
  const auto loaded = Loaded(
      "<DlgAttachMgr><RFNumMode>4</RFNumMode></DlgAttachMgr>"
      "<DlgRefExport><ToClipBoard>1</ToClipBoard></DlgRefExport>"
      "<TagsCloud><HideUnrelated>0</HideUnrelated></TagsCloud>");
  EXPECT_EQ(loaded->DlgAttachMgr.RepairCondition, TAttachRepairCondition::arcAttachDir);
  // A fresh object holds fetUnicode, as the first test's XML shows, so fetANSI here comes from the
  // load and not from the constructor.
  EXPECT_EQ(loaded->DlgRefExport.EncodeType, TQXFileEncodingType::fetANSI);
  EXPECT_EQ(loaded->TagsCloud.SortType, TQXTagsCloudSortType::tcstByNameNoCase);
  loaded->Save();
  const std::string xml = DecodedUserFile();
  // Each search string includes neighbouring tags, so it also pins where the value sits among its
  // siblings.
  for (const char* element : {"<DlgAttachMgr><RepairCondition>arcAttachDir</RepairCondition>",
                              "<EncodeType>fetANSI</EncodeType>",
                              "<TagsCloud><HideUnrelated>0</HideUnrelated><SortType>tcstByNameNoCase</SortType>"}) {
    EXPECT_NE(xml.find(element), std::string::npos) << element;
  }
}

// Older files kept the pane settings under PreviewFontPreview and PreviewFontSummary, with the
// style histories in StyleHistories and SummaryStyle; Load moves them to PreviewPreview and
// PreviewSummary. An old-name file without histories gets Author-Date and Summary View. A file
// with the current names ignores StyleHistories, and without histories only the preview pane gets
// its default.
TEST_F(ConfigUserTest, PreviewElementsOfOlderFilesAreMigrated) {
  const struct {
    const char* Name;
    std::string Xml;
    TLines Preview;
    TLines Summary;
    // Shows that a font size of 9 survives the move from the old element, while 11 under the
    // current name stays as it is.
    int32_t PreviewFontSize;
  } cases[] = {
      {"old names with histories",
       "<PreviewFontPreview><FontSize>9</FontSize></PreviewFontPreview><StyleHistories>APA\nMLA</StyleHistories>"
       "<PreviewFontSummary><FontName>Arial</FontName></PreviewFontSummary><SummaryStyle>Brief</SummaryStyle>",
       {u"APA", u"MLA"},
       {u"Brief"},
       9},
      {"old names without histories", "<PreviewFontPreview><FontSize>9</FontSize></PreviewFontPreview>",
       {u"Author-Date"}, {u"Summary View"}, 9},
      // The element made for the history is read like one from the file.
      {"no preview elements", "<ThemeName>Dark</ThemeName>", {u"Author-Date"}, {u"Summary View"}, kNoDefault},
      {"current names keep their histories",
       "<PreviewPreview><FontSize>11</FontSize><_Histories>Vancouver</_Histories></PreviewPreview>"
       "<PreviewSummary><_Histories>Short</_Histories></PreviewSummary><StyleHistories>Old</StyleHistories>",
       {u"Vancouver"},
       {u"Short"},
       11},
      // The summary pane has no after-load default of its own.
      {"current names without histories",
       "<PreviewPreview><FontSize>11</FontSize></PreviewPreview><PreviewSummary><FontSize>8</FontSize>"
       "</PreviewSummary>",
       {u"Author-Date"},
       {},
       11},
  };
  // Each case writes its own file and loads a new object, so no state carries over between rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto loaded = Loaded(c.Xml);
    EXPECT_EQ(loaded->PreviewPreview.History().Lines(), c.Preview);
    EXPECT_EQ(loaded->PreviewSummary.History().Lines(), c.Summary);
    EXPECT_EQ(loaded->PreviewPreview.FontSize, c.PreviewFontSize);
  }
  // FontName moves along with FontSize, here from the old summary element into PreviewSummary.
  EXPECT_EQ(Loaded(cases[0].Xml)->PreviewSummary.FontName, u"Arial");
}

// After Load, a page size or MRS maximum of zero or below becomes 10 and 5. A missing theme
// becomes Blue, and a missing index path becomes IndexData under the Corvela folder of the
// documents directory. Positive values such as 1 and 2, and given names, stay.
TEST_F(ConfigUserTest, UnusableValuesAreReplacedAfterLoading) {
  // The expected fallback lies under the docs folder that the fixture set as XDG_DOCUMENTS_DIR.
  const std::u16string indexPath = NativeToWide((FDir.Path() / "docs/Corvela/IndexData").string());
  const struct {
    const char* Name;
    std::string Xml;
    int32_t PageSize;
    int32_t SearchMax;
    std::u16string Theme;
    std::u16string IndexPath;
  } cases[] = {
      {"nothing given", "", 10, 5, u"Blue", indexPath},
      {"zero", "<OnlineSearchPageSize>0</OnlineSearchPageSize><SearchMaxMRS>0</SearchMaxMRS>", 10, 5, u"Blue",
       indexPath},
      {"negative", "<OnlineSearchPageSize>-3</OnlineSearchPageSize><SearchMaxMRS>-1</SearchMaxMRS>", 10, 5, u"Blue",
       indexPath},
      {"usable values stay",
       "<OnlineSearchPageSize>1</OnlineSearchPageSize><SearchMaxMRS>2</SearchMaxMRS><ThemeName>Dark</ThemeName>"
       "<FullIndexPath>/srv/index</FullIndexPath>",
       1, 2, u"Dark", u"/srv/index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto loaded = Loaded(c.Xml);
    EXPECT_EQ(loaded->OnlineSearchPageSize, c.PageSize);
    EXPECT_EQ(loaded->SearchMaxMRS, c.SearchMax);
    EXPECT_EQ(loaded->ThemeName, c.Theme);
    EXPECT_EQ(loaded->FullIndexPath, c.IndexPath);
  }
}

// A file that holds no user settings is a failed load: the accessor takes
// the good backup, which stays as it was, and keeps the damaged bytes.
TEST_F(ConfigUserTest, AFileWithoutSettingsIsRestoredFromItsBackupWhichStaysIntact) {
  // The bytes put in place of the good file: nothing, enciphered plain text, a truncated document,
  // and a root element with no settings element.
  const struct {
    const char* Label;
    std::string Stored;
  } cases[] = {
      {"cut to 0 bytes", ""},
      {"no XML", EncodeData("plain words")},
      {"cut short", EncodeData("<QXUser PropFormat=\"node\"><TQXConfigUser><ServerSelected>cut")},
      {"no settings element", EncodeData("<QXUser PropFormat=\"node\"/>\n")},
  };
  const std::filesystem::path backup = ConfigFolder() / "UserConfig.dat.bak";
  const std::filesystem::path broken = ConfigFolder() / "UserConfig.dat.broken";
  // Each case frees the accessor and the manager so ConfigUser() loads again. It also removes the
  // broken copy left by the previous case, so the existence check below only sees this case's
  // copy.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    FreeConfigUser();
    FreeConfigManager();
    std::filesystem::remove(broken);
    // A good file is written, copied as the backup and then overwritten, so the backup always
    // holds known bytes.
    WriteUserXml("<ServerSelected>good.example</ServerSelected>");
    std::filesystem::copy_file(UserFile(), backup, std::filesystem::copy_options::overwrite_existing);
    const std::string good = test::ReadBytes(backup);
    test::WriteBytes(UserFile(), c.Stored);

    // The accessor takes the backup's value, rewrites the main file with the backup's exact bytes
    // and leaves the backup itself untouched.
    EXPECT_EQ(ConfigUser().ServerSelected, u"good.example");
    EXPECT_EQ(test::ReadBytes(backup), good);
    EXPECT_EQ(test::ReadBytes(UserFile()), good);
    // An empty file leaves no broken copy; every other damaged file is kept byte for byte as
    // UserConfig.dat.broken.
    if (c.Stored.empty()) {
      EXPECT_FALSE(std::filesystem::exists(broken));
    } else {
      EXPECT_EQ(test::ReadBytes(broken), c.Stored);
    }
  }
}

// With no backup, a root element that lacks the settings element makes Load throw Exception and
// leaves LoadSuccess false. The file is neither rewritten nor copied to a backup.
TEST_F(ConfigUserTest, AFileWithoutSettingsElementAndWithoutBackupRaisesAndStays) {
  const std::string stored = EncodeData("<QXUser PropFormat=\"node\"/>\n");
  test::WriteBytes(UserFile(), stored);
  TQXConfigUser settings;
  EXPECT_THROW(settings.Load(), Exception);
  EXPECT_FALSE(settings.LoadSuccess());
  EXPECT_EQ(test::ReadBytes(UserFile()), stored);
  EXPECT_FALSE(std::filesystem::exists(ConfigFolder() / "UserConfig.dat.bak"));
}

// Each list accessor is a view on a string property. Save joins its lines into the backing field,
// such as _LibraryRecent, with CRLF after every line, and Load splits them back. The line with an
// ampersand and angle brackets checks that escaping holds in both directions.
TEST_F(ConfigUserTest, ListsAreSavedAsTheirTextsAndReadBack) {
  TQXConfigUser settings;
  const std::array lists = {&settings.LibraryRecent(), &settings.LibraryFavorite(), &settings.LibraryLast(),
                            &settings.ConnectionRecent(), &settings.FulltextDBRecent()};
  for (size_t i = 0; i < lists.size(); ++i) {
    // u'a' + i gives each list a distinct first entry, a to e, so a list saved into another list's
    // field would be caught.
    lists[i]->Add(u"/lib/first " + std::u16string(1, u'a' + i) + u".qxl");
    lists[i]->Add(u"second & <more>");
  }
  settings.PreviewPreview.History().Add(u"APA");
  settings.PreviewPreview.History().Add(u"MLA");
  settings.DlgRefImport.FilterNames().Add(u"RIS");
  settings.DlgRefImportFile.DefaultValuesList().Add(u"Year=2024");
  settings.DlgRefImportFile.DefaultValuesList().Add(u"Type=Book");
  settings.DlgRefExport.CustomExportNames().Add(u"Mine");
  settings.Save();
  // Save fills the backing strings before writing, so they can be checked on the object itself;
  // two lines give two trailing CRLF pairs.
  EXPECT_EQ(settings._LibraryRecent, u"/lib/first a.qxl\r\nsecond & <more>\r\n");
  EXPECT_EQ(settings._FulltextDBRecent, u"/lib/first e.qxl\r\nsecond & <more>\r\n");
  EXPECT_EQ(settings.DlgRefImportFile.DefaultValues, u"Year=2024\r\nType=Book\r\n");

  TQXConfigUser loaded;
  loaded.Load();
  const std::array loadedLists = {&loaded.LibraryRecent(), &loaded.LibraryFavorite(), &loaded.LibraryLast(),
                                  &loaded.ConnectionRecent(), &loaded.FulltextDBRecent()};
  for (size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(loadedLists[i]->Lines(), lists[i]->Lines()) << i;
  EXPECT_EQ(loaded.PreviewPreview.History().Lines(), (TLines{u"APA", u"MLA"}));
  EXPECT_EQ(loaded.DlgRefImport.FilterNames().Lines(), (TLines{u"RIS"}));
  EXPECT_EQ(loaded.DlgRefImportFile.DefaultValuesList().Lines(), (TLines{u"Year=2024", u"Type=Book"}));
  EXPECT_EQ(loaded.DlgRefExport.CustomExportNames().Lines(), (TLines{u"Mine"}));
}

// One property of each kind must survive Save and Load: a nested string, an integer, enumerations,
// values behind setters, and values inside the editors returned by NoteEditor() and RefEditor().
TEST_F(ConfigUserTest, EveryPropertyKindRoundTrips) {
  TQXConfigUser settings;
  settings.EditionInfo.VolumeCode = u"ORG-7";
  settings.ProxyCfgUpdate = 3;
  settings.CloseSet = TCloseSet::csTrayIcon;
  settings.SetToolbarIconStyle(TQXToolbarIconStyle::tisSmall);
  settings.MainFormLayout.SetLayoutType(TQXMainFormLayout::mflTreeLeftListRightDetail);
  settings.NoteEditor().Equation.Size = TEQSize::eqsHuge;
  settings.RefEditor().AutoCorrectNames = false;
  settings.DlgLabelsEditor.TagsCloud.SortType = TQXTagsCloudSortType::tcstByName;
  settings.AIPDFDeepThink = true;
  settings.Save();

  TQXConfigUser loaded;
  loaded.Load();
  EXPECT_EQ(loaded.EditionInfo.VolumeCode, u"ORG-7");
  EXPECT_EQ(loaded.ProxyCfgUpdate, 3);
  EXPECT_EQ(loaded.CloseSet, TCloseSet::csTrayIcon);
  EXPECT_EQ(loaded.GetToolbarIconStyle(), TQXToolbarIconStyle::tisSmall);
  EXPECT_EQ(loaded.MainFormLayout.GetLayoutType(), TQXMainFormLayout::mflTreeLeftListRightDetail);
  EXPECT_EQ(loaded.NoteEditor().Equation.Size, TEQSize::eqsHuge);
  EXPECT_FALSE(loaded.RefEditor().AutoCorrectNames);
  EXPECT_EQ(loaded.DlgLabelsEditor.TagsCloud.SortType, TQXTagsCloudSortType::tcstByName);
  EXPECT_TRUE(loaded.AIPDFDeepThink);
  // Enumerations are written by identifier name, not by number.
  EXPECT_NE(DecodedUserFile().find("<CloseSet>csTrayIcon</CloseSet>"), std::string::npos);
}

// GetDetailView and GetItemEditor map itNote, itRef and itMind to their own objects, while
// GetDlgBatchReplace and GetFrmSearchNormal have no mind entry. Values outside the three types,
// here 0, 4 and -1, give nullptr.
TEST_F(ConfigUserTest, ItemTypesReachTheirOwnObjects) {
  TQXConfigUser settings;
  settings._DetailViewRef.ActivePage = 1;
  settings._DetailViewMind.ActivePage = 2;
  settings._DetailViewMind.DetailViewLayout.FirstColumn = 250;
  settings.Save();
  TQXConfigUser loaded;
  loaded.Load();
  EXPECT_EQ(loaded.GetDetailView(TItemType::itNote), &loaded._DetailViewNote);
  EXPECT_EQ(loaded.GetDetailView(TItemType::itRef)->ActivePage, 1);
  EXPECT_EQ(loaded.GetDetailView(TItemType::itMind)->ActivePage, 2);
  EXPECT_EQ(loaded.GetDetailView(TItemType::itMind)->DetailViewLayout.FirstColumn, 250);
  // The ref view keeps its declared FirstColumn of 400, showing that the 250 set on the mind view
  // stays in the mind view.
  EXPECT_EQ(loaded.GetDetailView(TItemType::itRef)->DetailViewLayout.FirstColumn, 400);

  EXPECT_EQ(loaded.GetDlgBatchReplace(TItemType::itRef), &loaded._DlgBatchReplaceRef);
  EXPECT_EQ(loaded.GetFrmSearchNormal(TItemType::itNote), &loaded._FrmSearchNormalNote);
  EXPECT_EQ(loaded.GetItemEditor(TItemType::itNote), &loaded.NoteEditor());
  EXPECT_EQ(loaded.GetItemEditor(TItemType::itRef), &loaded.RefEditor());
  EXPECT_EQ(loaded.GetItemEditor(TItemType::itMind), &loaded.MindEditor());
  for (int other : {0, 4, -1}) {
    SCOPED_TRACE(other);
    const auto type = static_cast<TItemType>(other);
    EXPECT_EQ(loaded.GetDetailView(type), nullptr);
    EXPECT_EQ(loaded.GetItemEditor(type), nullptr);
    EXPECT_EQ(loaded.GetFrmSearchNormal(type), nullptr);
  }
  EXPECT_EQ(loaded.GetDlgBatchReplace(TItemType::itMind), nullptr);
  EXPECT_EQ(loaded.GetFrmSearchNormal(TItemType::itMind), nullptr);
}

// SetItemEditor takes ownership and installs the editor for its type. An unknown type is ignored.
// An editor of the wrong class for a known type throws Exception and keeps the current editor.
TEST_F(ConfigUserTest, SetItemEditorReplacesTheEditorThatIsSaved) {
  TQXConfigUser settings;
  auto editor = std::make_unique<TQXConfigNoteEditor>();
  editor->ActivePanel = 3;
  TQXConfigNoteEditor* added = editor.get();
  settings.SetItemEditor(TItemType::itNote, std::move(editor));
  // The pointers match, so the object handed in is the one held, not a copy of it.
  EXPECT_EQ(&settings.NoteEditor(), added);
  settings.SetItemEditor(static_cast<TItemType>(9), std::make_unique<TQXConfigRefEditor>());  // ignored
  TQXConfigRefEditor* refEditor = &settings.RefEditor();
  EXPECT_THROW(settings.SetItemEditor(TItemType::itRef, std::make_unique<TQXConfigMindEditor>()), Exception);
  EXPECT_EQ(&settings.RefEditor(), refEditor);
  settings.Save();
  // The saved XML comes from the replacement editor, whose ActivePanel of 3 is written first
  // inside NoteEditor.
  EXPECT_NE(DecodedUserFile().find("<NoteEditor><ActivePanel>3</ActivePanel>"), std::string::npos);
}

// Counts the notifications of the four events the user settings raise.
class ConfigUserNotifyTest : public ConfigUserTest {
 protected:
  // Ignores the two pointer arguments and the flag and only counts calls.
  struct TCounter {
    int Count = 0;
    void On(void*, void*, bool&) { ++Count; }
  };

  // Registers one counter per event in kEvents order, so index i of Taken() belongs to kEvents[i].
  // The base destructor frees the notifier afterwards.
  ConfigUserNotifyTest() {
    for (size_t i = 0; i < FCounters.size(); ++i)
      GlobalNotifier().RegisterNotifier(kEvents[i], NotifyEvent<&TCounter::On>(FCounters[i]), true);
  }
  // Counts of the events 15, 16, 17 and 18, and starts again.
  std::array<int, 4> Taken() {
    std::array<int, 4> counts;
    // std::exchange reads each count and zeroes it in one step, so each check sees only the events
    // raised since the previous one.
    for (size_t i = 0; i < FCounters.size(); ++i) counts[i] = std::exchange(FCounters[i].Count, 0);
    return counts;
  }

  // The order here is the order of the counts: layout, toolbar icon style, library file name,
  // minimize to tray.
  static constexpr std::array kEvents = {
      TNotifierID::niConfigChangedMFLayout, TNotifierID::niConfigChangeTBIconStyle,
      TNotifierID::niConfigChangedMFLibFile, TNotifierID::niConfigChangedMFMinToTray};
  std::array<TCounter, 4> FCounters;
};

// Each setter is called first with its current value, which must announce nothing, then with a
// different value, which must raise exactly its own event once. The icon style, search-in-top and
// menu setters all share the icon style event.
TEST_F(ConfigUserNotifyTest, SettersAnnounceChangesButNotUnchangedValues) {
  TQXConfigUser settings;
  const struct {
    const char* Name;
    std::function<void(bool changed)> Set;
    std::array<int, 4> Events;
  } cases[] = {
      {"LayoutType",
       [&](bool changed) {
         settings.MainFormLayout.SetLayoutType(changed ? TQXMainFormLayout::mflTreeLeftDetailBottomList
                                                       : settings.MainFormLayout.GetLayoutType());
       },
       {1, 0, 0, 0}},
      {"ToolbarIconStyle",
       [&](bool changed) {
         settings.SetToolbarIconStyle(changed ? TQXToolbarIconStyle::tisSmall : settings.GetToolbarIconStyle());
       },
       {0, 1, 0, 0}},
      {"ToolbarSearchInTop",
       [&](bool changed) { settings.SetToolbarSearchInTop(changed != settings.GetToolbarSearchInTop()); },
       {0, 1, 0, 0}},
      {"MenuDIY", [&](bool changed) { settings.SetMenuDIY(changed ? u"File|Edit" : settings.GetMenuDIY()); },
       {0, 1, 0, 0}},
      {"MainFormShowLibFileName",
       [&](bool changed) { settings.SetMainFormShowLibFileName(changed != settings.GetMainFormShowLibFileName()); },
       {0, 0, 1, 0}},
      {"MainFormMinToTray",
       [&](bool changed) { settings.SetMainFormMinToTray(changed != settings.GetMainFormMinToTray()); },
       {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Set(false);
    EXPECT_EQ(Taken(), (std::array{0, 0, 0, 0}));
    c.Set(true);
    EXPECT_EQ(Taken(), c.Events);
  }
  // The cases run in order on one object, so the values set in the loop are still there
  // afterwards.
  EXPECT_EQ(settings.GetMenuDIY(), u"File|Edit");
  EXPECT_TRUE(settings.GetMainFormMinToTray());
}

// Load announces only a change of layout type; the other four announced properties change
// silently. Loading the same file again announces nothing. A file without LayoutType resets it to
// its declared default, and that reset is announced once more.
TEST_F(ConfigUserNotifyTest, LoadingAnnouncesOnlyAChangedLayoutType) {
  const std::string changes =
      "<MainFormMinToTray>1</MainFormMinToTray><MainFormShowLibFileName>1</MainFormShowLibFileName>"
      "<ToolbarIconStyle>tisSmall</ToolbarIconStyle><ToolbarSearchInTop>1</ToolbarSearchInTop>"
      "<MenuDIY>custom</MenuDIY>";
  auto loaded = Loaded(changes + "<MainFormLayout><LayoutType>mflTreeLeftListRightDetail</LayoutType></MainFormLayout>");
  EXPECT_EQ(Taken(), (std::array{1, 0, 0, 0}));
  EXPECT_EQ(loaded->GetToolbarIconStyle(), TQXToolbarIconStyle::tisSmall);
  EXPECT_EQ(loaded->GetMenuDIY(), u"custom");
  EXPECT_TRUE(loaded->GetMainFormShowLibFileName());

  loaded->Load();  // the same values again
  EXPECT_EQ(Taken(), (std::array{0, 0, 0, 0}));
  WriteUserXml("<MainFormLayout><Cloud>50</Cloud></MainFormLayout>");
  loaded->Load();  // back to the declared defaults, the layout type among them
  EXPECT_EQ(Taken(), (std::array{1, 0, 0, 0}));
  EXPECT_FALSE(loaded->GetMainFormMinToTray());
}

// ConfigUser() creates and loads the shared object on its first call and returns the same object
// afterwards. With no file, LoadSuccess is false and no file is created. After Save and
// FreeConfigUser, the next call reads the saved value, and the backup then matches the main file
// byte for byte.
TEST_F(ConfigUserTest, TheAccessorLoadsOnceAndAMissingFileLeavesTheInitialValues) {
  TQXConfigUser& settings = ConfigUser();
  EXPECT_FALSE(settings.LoadSuccess());
  EXPECT_EQ(settings.ThemeName, u"");  // nothing loaded, nothing fixed up
  EXPECT_EQ(&ConfigUser(), &settings);
  EXPECT_FALSE(std::filesystem::exists(UserFile()));

  settings.ServerSelected = u"update3.example";
  settings.Save();
  FreeConfigUser();
  EXPECT_EQ(ConfigUser().ServerSelected, u"update3.example");
  EXPECT_EQ(test::ReadBytes(ConfigFolder() / "UserConfig.dat.bak"), test::ReadBytes(UserFile()));
}

// A boolean written as true instead of 1 fails to load. With no backup, every call throws, and
// because nothing is kept, the first call after the file is corrected succeeds.
TEST_F(ConfigUserTest, TheAccessorRaisesForABrokenFileAndTriesAgainNextTime) {
  WriteUserXml("<CarsiLogin>true</CarsiLogin>");
  EXPECT_THROW(ConfigUser(), Exception);
  EXPECT_THROW(ConfigUser(), Exception);
  WriteUserXml("<CarsiLogin>1</CarsiLogin>");
  EXPECT_TRUE(ConfigUser().CarsiLogin);
}

// A value that cannot be read, such as a non-numeric SearchMaxMRS, makes the accessor take the
// backup's settings instead of throwing.
TEST_F(ConfigUserTest, TheAccessorRestoresABrokenFileFromItsBackup) {
  WriteUserXml("<ServerSelected>good.example</ServerSelected>");
  std::filesystem::copy_file(UserFile(), ConfigFolder() / "UserConfig.dat.bak");
  WriteUserXml("<SearchMaxMRS>many</SearchMaxMRS>");
  EXPECT_EQ(ConfigUser().ServerSelected, u"good.example");
}

// StopSettingsModule frees the shared object without saving, so the next call loads anew from a
// folder with no user file and finds an empty ServerSelected.
TEST_F(ConfigUserTest, TheSettingsModuleFreesTheUserSettingsWhenItStops) {
  StartSettingsModule();
  ConfigUser().ServerSelected = u"unsaved.example";
  StopSettingsModule();
  EXPECT_EQ(ConfigUser().ServerSelected, u"");
}

}  // namespace
}  // namespace corvela

// The metadata manager over real system and user files in a temporary
// configuration folder: exact file texts, merging, diffing and damaged files.
#include "metadata/item_metadata_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "metadata/lang_utils.h"
#include "metadata/metadata_objects.h"
#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "persistence/storage.h"
#include "tests/test_support.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using enum TQXFrameType;

// The shipped system file used by most tests. It has three reference templates (Generic, Book, and
// Thesis hidden by Visible="0") over four reference field definitions, one note template, and
// empty mind sections. It is laid out exactly as SaveFileSys writes, so a load and save can be
// required to give the same bytes. The year definition's Flags "E" is read as a non-editable
// field, and the templates' Flags "V" on notes is read as hidden, as the tests below show.
constexpr char kSysXml[] =
    "<MetaData><FieldsRef><Field Name=\"title\" FieldType=\"ftString\"/>"
    "<Field Name=\"year\" Flags=\"E\" FieldType=\"ftInteger\"/><Field Name=\"authors\" FieldType=\"ftName\"/>"
    "<Field Name=\"notes\" FieldType=\"ftString\"/></FieldsRef>"
    "<TemplatesRef><Template ImageIndex=\"0\" Index=\"0\" Name=\"Generic\" Title=\"Generic\">"
    "<Field Name=\"title\" Group=\"Main\" Title=\"Title\"/><Field Name=\"authors\" Group=\"Main\" Title=\"Authors\"/>"
    "<Field Name=\"year\" Group=\"Main\" Title=\"Year\"/><Field Name=\"notes\" Group=\"More\" Title=\"Notes\" Flags=\"V\"/>"
    "</Template><Template ImageIndex=\"3\" Index=\"1\" Name=\"Book\" Title=\"Book\">"
    "<Field Name=\"title\" Group=\"Main\" Title=\"Book title\"/><Field Name=\"year\" Group=\"Main\" Title=\"Year\"/>"
    "<Field Name=\"notes\" Group=\"More\" Title=\"Notes &amp; more\" Flags=\"V\"/></Template>"
    "<Template ImageIndex=\"4\" Index=\"2\" Name=\"Thesis\" Title=\"Thesis\" Visible=\"0\">"
    "<Field Name=\"title\" Group=\"Main\" Title=\"Title\"/></Template></TemplatesRef>"
    "<FieldsNote><Field Name=\"content\" FieldType=\"ftString\"/></FieldsNote>"
    "<TemplatesNote><Template ImageIndex=\"1\" Index=\"0\" Name=\"General\" Title=\"General\">"
    "<Field Name=\"content\" Title=\"Content\"/></Template></TemplatesNote><FieldsMind/><TemplatesMind/></MetaData>\n";

// Everything a manager holds, one line per kind's definitions and per
// template, for comparing whole states.
std::string Dump(const TItemMetaDataManager& manager) {
  std::string out;
  // The kinds come in a fixed order. Each kind adds a "defs" line and then one line per template,
  // so an empty manager dumps to "defs\ndefs\ndefs\n".
  for (const TQXFrameType kind : {ftNote, ftRef, ftMind}) {
    const TMetaFieldDefs& defs = manager.FieldDefs(kind);
    out += "defs";
    for (int i = 0; i < defs.Count(); ++i) {
      const TMetaFieldDef& def = defs.FieldByIndex(i);
      out += ' ';
      // Flags are written as their raw bit value, so any difference in any flag shows up in a
      // comparison.
      out += WideToUtf8(def.Name()) + ":" + WideToUtf8(FieldTypeName(def.FieldType())) + ":" +
             std::to_string(def.Flags().Bits());
    }
    out += "\n";
    const TMetaTemplates& templates = manager.Templates(kind);
    for (int t = 0; t < templates.Count(); ++t) {
      const TMetaTemplate& tmpl = templates.TemplateByIndex(t);
      // Only hidden templates get a marker, which keeps the dump short for visible ones.
      out += WideToUtf8(tmpl.Name()) + "(" + WideToUtf8(tmpl.Title()) + "," + std::to_string(tmpl.ImageIndex()) +
             (tmpl.Visible() ? "" : ",hidden") + ")";
      for (int i = 0; i < tmpl.Count(); ++i) {
        const TMetaFieldTmpl& field = tmpl.FieldByIndex(i);
        out += ' ';
        out += WideToUtf8(field.Name()) + "/" + WideToUtf8(field.Group()) + "/" + WideToUtf8(field.Title()) + "/" +
               WideToUtf8(FieldTypeName(field.FieldType())) + "/" + std::to_string(field.Flags().Bits());
      }
      out += "\n";
    }
  }
  return out;
}

// The field names of a template, in order.
std::string FieldNames(const TMetaTemplate& tmpl) {
  std::string out;
  for (int i = 0; i < tmpl.Count(); ++i) {
    if (i > 0) out += ' ';
    out += WideToUtf8(tmpl.FieldByIndex(i).Name());
  }
  return out;
}

// Space-separated template names in their current order, used to check sorting and merge
// positions.
std::string TemplateNames(const TMetaTemplates& templates) {
  std::string out;
  for (int i = 0; i < templates.Count(); ++i) {
    if (i > 0) out += ' ';
    out += WideToUtf8(templates.TemplateByIndex(i).Name());
  }
  return out;
}

class ItemMetaDataManagerTest : public ::testing::Test {
 protected:
  ItemMetaDataManagerTest() {
    // FDir and FData are members, so both are built before this body runs. The folder is therefore
    // created after XDG_DATA_HOME already points into the temporary directory.
    std::filesystem::create_directories(WideToUtf8(MetaDataFolder()));
    // Called at both ends of each test, so that no test starts or ends with what another left
    // through it.
    FreeSystemDefaults();
  }
  ~ItemMetaDataManagerTest() override {
    FreeSystemDefaults();
    FreeConfigManager();
  }

  // The file name is appended by plain concatenation, so this relies on MetaDataFolder() ending
  // with a separator.
  static std::u16string SysFile() { return MetaDataFolder() + TItemMetaDataManager::kSysFileName; }
  static std::u16string UserFile() { return MetaDataFolder() + TItemMetaDataManager::kUserFileName; }
  static void Put(const std::u16string& file, const std::string& xml) {
    // Both helpers pass the same flag to the text file functions. The tests therefore compare
    // decoded text, not stored bytes. An ASSERT in a void helper returns only from the helper.
    ASSERT_TRUE(WriteTextFile(file, Utf8ToWide(xml), true));
  }
  static std::string Text(const std::u16string& file) {
    std::u16string text;
    // A failed read fails the test and also returns empty text, so the comparison that follows
    // fails as well.
    EXPECT_TRUE(ReadTextFile(file, text, true));
    return WideToUtf8(text);
  }

  // The changes a user makes: titles, order, visibility, own fields and
  // templates.
  static void ChangeAsAUser(TItemMetaDataManager& manager) {
    manager.FieldDefs(ftRef).Add(u"__isbn");
    TMetaTemplates& templates = manager.Templates(ftRef);
    TMetaTemplate& book = templates.FindTemplate(u"Book");
    book.SetTitle(u"My book");
    // Outside an index update this moves year at once, so both year and title change positions and
    // both get an Index in the user file.
    book.Fields(u"year").SetIndex(0);
    // The shipped notes field carries the hidden flag. Showing it is written to the user file as
    // an empty Flags attribute.
    book.Fields(u"notes").SetVisible(true);
    TMetaFieldTmpl& isbn = book.Add(u"__isbn");
    isbn.SetGroup(u"More");
    isbn.SetTitle(u"ISBN");
    templates.FindTemplate(u"Thesis").SetVisible(true);
    // A template the system file lacks. It is written in full, with Index 3, after the three
    // shipped ones.
    TMetaTemplate& mine = templates.Add(u"_Mine");
    mine.SetTitle(u"Mine");
    mine.SetImageIndex(7);
    TMetaFieldTmpl& title = mine.Add(u"title");
    title.SetGroup(u"Main");
    title.SetTitle(u"T");
    // A default template keeps only its structure: titles and visibility of
    // its system fields are not the user's to change.
    TMetaTemplate& generic = templates.FindTemplate(u"Generic");
    generic.Fields(u"title").SetTitle(u"Headline");
    generic.Fields(u"authors").SetVisible(false);
    // Gives the new template fields their type and flags from the definitions before anything is
    // saved.
    manager.SynchronizeFields();
  }

  // FDir must be declared before FData, because FData's initializer reads FDir's path.
  test::TTempDir FDir;
  test::TScopedEnv FData{"XDG_DATA_HOME", (FDir / "data").string()};
};

TEST_F(ItemMetaDataManagerTest, SystemFileLoadsAndSavesToTheSameText) {
  Put(SysFile(), kSysXml);
  TItemMetaDataManager manager;
  // Reads the system file only. No user file exists here.
  ASSERT_TRUE(manager.LoadFileSys());
  EXPECT_EQ(TemplateNames(manager.Templates(ftRef)), "Generic Book Thesis");
  EXPECT_EQ(manager.Templates(ftRef).FindTemplate(u"Book").Fields(u"notes").Title(), u"Notes & more");
  // Types and flags come from the definitions.
  const TMetaFieldTmpl& year = manager.Templates(ftRef).FindTemplate(u"Book").Fields(u"year");
  EXPECT_EQ(year.FieldType(), TFieldType::ftInteger);
  // The Book template's year field has no Flags of its own. Its non-editable state comes from the
  // definition's "E".
  EXPECT_FALSE(year.Editable());
  ASSERT_TRUE(manager.SaveFileSys());
  EXPECT_EQ(Text(SysFile()), kSysXml);
}

TEST_F(ItemMetaDataManagerTest, SystemFileIsWrittenInItsOwnOrderWhateverItWasReadIn) {
  Put(SysFile(),
      "<MetaData>\n  <TemplatesNote>\n    <Template Name=\"General\" Index=\"5\" ImageIndex=\"x\" Visible=\"2\">"
      "<Field Title=\"Content\" Name=\"content\" Flags=\"VEW\"/><Field Name=\"__own\"/></Template>\n"
      "<Template Name=\"_Mine\"/></TemplatesNote>\n"
      "  <FieldsNote><Field Name=\"content\" FieldType=\"FTDATE\" Flags=\"VW\"/><Field Name=\"__own\"/></FieldsNote>\n"
      "</MetaData>");
  TItemMetaDataManager manager;
  ASSERT_TRUE(manager.LoadFileSys());
  // Worked through: the sections come out in the fixed order, with FieldsRef and TemplatesRef
  // empty. "FTDATE" is read without regard to case and written back as "ftDate". Index 5 becomes
  // 0, its position. ImageIndex "x" becomes -1. Visible "2" counts as visible, so no Visible
  // attribute is written. A missing Title is written as "". Template fields keep only V out of
  // "VEW". Definitions drop V out of "VW". The "__own" field and the "_Mine" template are dropped.
  ASSERT_TRUE(manager.SaveFileSys());
  // A user template or field in the system file is not written back as
  // shipped; unreadable numbers took their defaults.
  EXPECT_EQ(Text(SysFile()),
            "<MetaData><FieldsRef/><TemplatesRef/><FieldsNote><Field Name=\"content\" Flags=\"W\" "
            "FieldType=\"ftDate\"/></FieldsNote><TemplatesNote><Template ImageIndex=\"-1\" Index=\"0\" "
            "Name=\"General\" Title=\"\"><Field Name=\"content\" Title=\"Content\" Flags=\"V\"/></Template>"
            "</TemplatesNote><FieldsMind/><TemplatesMind/></MetaData>\n");
}

TEST_F(ItemMetaDataManagerTest, UserFileHoldsExactlyTheDifferences) {
  Put(SysFile(), kSysXml);
  TItemMetaDataManager manager;
  ASSERT_TRUE(manager.Load());
  ChangeAsAUser(manager);
  ASSERT_TRUE(manager.SaveFileUser());
  // The user sections come in a different order from the system file: all Fields sections first,
  // then all Templates sections. Book lists only what changed: its title, year at 0 and title
  // pushed to 1, notes with empty Flags, and the new __isbn field in full. Thesis has only
  // Visible="1". Generic is absent, because its title and visibility changes are not kept.
  EXPECT_EQ(Text(UserFile()),
            "<MetaData><FieldsNote/><FieldsRef><Field Name=\"__isbn\" FieldType=\"ftString\"/></FieldsRef>"
            "<FieldsMind/><TemplatesNote/><TemplatesRef>"
            "<Template Name=\"Book\" Title=\"My book\"><Field Name=\"year\" Index=\"0\"/>"
            "<Field Name=\"title\" Index=\"1\"/><Field Name=\"notes\" Flags=\"\"/>"
            "<Field Name=\"__isbn\" Group=\"More\" Index=\"3\" Title=\"ISBN\"/></Template>"
            "<Template Name=\"Thesis\" Visible=\"1\"/>"
            "<Template Name=\"_Mine\" ImageIndex=\"7\" Index=\"3\" Title=\"Mine\">"
            "<Field Name=\"title\" Group=\"Main\" Index=\"0\" Title=\"T\"/></Template>"
            "</TemplatesRef><TemplatesMind/></MetaData>\n");
  // The system file stays as shipped.
  EXPECT_EQ(Text(SysFile()), kSysXml);
}

TEST_F(ItemMetaDataManagerTest, DifferencesLoadBackIntoTheSameState) {
  Put(SysFile(), kSysXml);
  TItemMetaDataManager changed;
  ASSERT_TRUE(changed.Load());
  ChangeAsAUser(changed);
  ASSERT_TRUE(changed.SaveFileUser());
  const std::string savedUser = Text(UserFile());

  TItemMetaDataManager fresh;
  // Loads the system file and then the user file written by changed.
  ASSERT_TRUE(fresh.Load());
  // What the default template cannot keep goes back to the shipped state.
  TMetaTemplate& generic = changed.Templates(ftRef).FindTemplate(u"Generic");
  generic.Fields(u"title").SetTitle(u"Title");
  generic.Fields(u"authors").SetVisible(true);
  EXPECT_EQ(Dump(fresh), Dump(changed));
  EXPECT_EQ(TemplateNames(fresh.Templates(ftRef)), "Generic Book Thesis _Mine");
  // The order year title notes __isbn is rebuilt from the Index attributes in the user file.
  EXPECT_EQ(FieldNames(fresh.Templates(ftRef).FindTemplate(u"Book")), "year title notes __isbn");
  EXPECT_TRUE(fresh.Templates(ftRef).FindTemplate(u"Book").Fields(u"notes").Visible());

  // Saving the user file again changes nothing.
  ASSERT_TRUE(fresh.SaveFileUser());
  // Writing the merged state again gives the same text, so a reload followed by a save leaves the
  // user file as it was.
  EXPECT_EQ(Text(UserFile()), savedUser);
}

TEST_F(ItemMetaDataManagerTest, ShippedStateRoundTripsWithoutDifferences) {
  Put(SysFile(), kSysXml);
  TItemMetaDataManager manager;
  ASSERT_TRUE(manager.Load());
  // Save writes both files. The system file stays as shipped, and the user file holds only its six
  // empty sections.
  ASSERT_TRUE(manager.Save());
  EXPECT_EQ(Text(SysFile()), kSysXml);
  EXPECT_EQ(Text(UserFile()),
            "<MetaData><FieldsNote/><FieldsRef/><FieldsMind/><TemplatesNote/><TemplatesRef/><TemplatesMind/>"
            "</MetaData>\n");
}

// Titles show in the catalogue's language and are written back as they were
// read: a translated title in a file would no longer match its catalogue.
TEST_F(ItemMetaDataManagerTest, TitlesShowTranslatedAndAreSavedAsRead) {
  Put(SysFile(), kSysXml);
  // A catalogue that translates two of the shipped titles.
  test::WriteBytes(FDir / "FieldDefsTrans.po",
                   "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                   "msgid \"Book\"\nmsgstr \"Buch\"\n\nmsgid \"Book title\"\nmsgstr \"Buchtitel\"\n");
  // Compiled with msgfmt into the metadata folder, where the language module looks for the
  // FieldDefsTrans domain when it starts.
  const auto compiled = test::RunProcess({"/usr/bin/msgfmt", "--output-file=" + WideToUtf8(MetaDataFolder()) +
                                                        "FieldDefsTrans.dat", (FDir / "FieldDefsTrans.po").string()});
  ASSERT_EQ(compiled.ExitCode, 0) << compiled.Err;
  StartLangUtilsModule();
  TItemMetaDataManager manager;
  // The results are kept and asserted only after StopLangUtilsModule. A failed ASSERT would
  // otherwise return before the module is stopped.
  const bool loaded = manager.Load();
  const TMetaTemplate& book = manager.Templates(ftRef).FindTemplate(u"Book");
  EXPECT_EQ(WideToUtf8(book.Title()), "Buch");
  EXPECT_EQ(WideToUtf8(book.Fields(u"title").Title()), "Buchtitel");
  const bool saved = manager.Save();
  StopLangUtilsModule();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(saved);
  // The saved titles are the catalogue keys "Book" and "Book title", not "Buch" and "Buchtitel".
  EXPECT_EQ(Text(SysFile()), kSysXml);
  EXPECT_EQ(Text(UserFile()),
            "<MetaData><FieldsNote/><FieldsRef/><FieldsMind/><TemplatesNote/><TemplatesRef/><TemplatesMind/>"
            "</MetaData>\n");
}

TEST_F(ItemMetaDataManagerTest, UnchangedStateWritesAnEmptyUserFile) {
  Put(SysFile(), kSysXml);
  TItemMetaDataManager manager;
  ASSERT_TRUE(manager.Load());
  TMetaTemplate& generic = manager.Templates(ftRef).FindTemplate(u"Generic");
  // Retitles every field of the default template. The user file does not keep such changes, so it
  // stays empty.
  for (int i = 0; i < generic.Count(); ++i) generic.FieldByIndex(i).SetTitle(u"Other");
  ASSERT_TRUE(manager.SaveFileUser());
  EXPECT_EQ(Text(UserFile()),
            "<MetaData><FieldsNote/><FieldsRef/><FieldsMind/><TemplatesNote/><TemplatesRef/><TemplatesMind/>"
            "</MetaData>\n");

  // A structural change of the default template is kept, without titles.
  generic.Fields(u"notes").SetGroup(u"Main");
  ASSERT_TRUE(manager.SaveFileUser());
  // Only the group is written, with no Title, even though every field of Generic now has the title
  // "Other".
  EXPECT_EQ(Text(UserFile()),
            "<MetaData><FieldsNote/><FieldsRef/><FieldsMind/><TemplatesNote/><TemplatesRef>"
            "<Template Name=\"Generic\"><Field Name=\"notes\" Group=\"Main\"/></Template>"
            "</TemplatesRef><TemplatesMind/></MetaData>\n");
}

TEST_F(ItemMetaDataManagerTest, UserFileMergesIntoTheShippedState) {
  const struct {
    const char* name;
    std::string user;
    std::string templates;  // of the references, in order
    std::string genericFields;
  } cases[] = {
      {"a template the system lacks comes before those of higher wanted index",
       "<Template Name=\"Paper\"><Field Name=\"title\"/></Template>", "Generic Paper Book Thesis",
       "title authors year notes"},
      {"a smaller index moves a field forward within its group",
       "<Template Name=\"Generic\"><Field Name=\"year\" Index=\"0\"/></Template>", "Generic Book Thesis",
       "title year authors notes"},
      {"groups keep their order", "<Template Name=\"Generic\"><Field Name=\"notes\" Index=\"0\"/></Template>",
       "Generic Book Thesis", "title authors year notes"},
      {"an unreadable index goes last in its group",
       "<Template Name=\"Generic\"><Field Name=\"title\" Index=\"first\"/></Template>", "Generic Book Thesis",
       "authors year title notes"},
      {"a template index moves the template", "<Template Name=\"Thesis\" Index=\"0\"/>", "Generic Thesis Book",
       "title authors year notes"},
  };
  // Each case writes both files again and uses a new manager, so no case sees another's state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(SysFile(), kSysXml);
    // The user file has only a TemplatesRef section. Missing sections are allowed and add nothing.
    Put(UserFile(), "<MetaData><TemplatesRef>" + c.user + "</TemplatesRef></MetaData>");
    TItemMetaDataManager manager;
    ASSERT_TRUE(manager.Load());
    EXPECT_EQ(TemplateNames(manager.Templates(ftRef)), c.templates);
    EXPECT_EQ(FieldNames(manager.Templates(ftRef).FindTemplate(u"Generic")), c.genericFields);
  }
}

TEST_F(ItemMetaDataManagerTest, UserFileAttributesOverrideOnlyWhenPresent) {
  Put(SysFile(), kSysXml);
  Put(UserFile(),
      "<MetaData><FieldsRef><Field Name=\"title\" FieldType=\"ftDate\"/><Field Name=\"__n\" FieldType=\"ftinteger\"/>"
      "</FieldsRef><TemplatesRef><Template Name=\"Book\" ImageIndex=\"bad\" Visible=\"0\">"
      "<Field Name=\"title\" Title=\"Name\" Flags=\"V\"/><Field Name=\"__n\" Index=\"9\" Title=\"N\"/>"
      "<Field Name=\"notes\" Group=\"\"/></Template></TemplatesRef></MetaData>");
  TItemMetaDataManager manager;
  ASSERT_TRUE(manager.Load());
  // The user file cannot change the type of a shipped definition, so title stays ftString.
  EXPECT_EQ(manager.FieldDefs(ftRef).Fields(u"title").FieldType(), TFieldType::ftString);
  const TMetaTemplate& book = manager.Templates(ftRef).FindTemplate(u"Book");
  // "bad" cannot be read, so the default -1 replaces the shipped 3.
  EXPECT_EQ(book.ImageIndex(), -1);
  EXPECT_FALSE(book.Visible());
  // Title is missing in the user file, so the shipped title stays.
  EXPECT_EQ(book.Title(), u"Book");
  EXPECT_EQ(book.Fields(u"title").Title(), u"Name");
  EXPECT_FALSE(book.Fields(u"title").Visible());
  EXPECT_EQ(book.Fields(u"title").Group(), u"Main");
  // "ftinteger" in lower case is still read as ftInteger for the user's own definition.
  EXPECT_EQ(book.Fields(u"__n").FieldType(), TFieldType::ftInteger);
  // The user entry for notes has no Flags, so the shipped hidden flag stays.
  EXPECT_FALSE(book.Fields(u"notes").Visible());
  // The emptied group is a group of its own, after Main.
  EXPECT_EQ(FieldNames(book), "title year notes __n");
}

TEST_F(ItemMetaDataManagerTest, MissingSectionsLeaveTheirKindsEmpty) {
  std::string sys = kSysXml;
  // 16 is the length of "<TemplatesMind/>".
  sys.erase(sys.find("<TemplatesMind/>"), 16);
  // 13 is the length of "<FieldsMind/>".
  sys.replace(sys.find("<FieldsMind/>"), 13, "<FieldsMind><Field Name=\"topic\" FieldType=\"ftString\"/></FieldsMind>");
  Put(SysFile(), sys);
  TItemMetaDataManager manager;
  ASSERT_TRUE(manager.Load());  // no user file: no differences
  EXPECT_EQ(manager.Templates(ftMind).Count(), 0);
  EXPECT_EQ(manager.FieldDefs(ftMind).Count(), 1);
  EXPECT_EQ(manager.Templates(ftRef).Count(), 3);
  EXPECT_EQ(manager.Templates(ftNote).Count(), 1);
  // An unknown kind gets the shared empty objects, which are compared here by address.
  EXPECT_EQ(&manager.Templates(ftUnknow), &EmptyTemplates());
  EXPECT_EQ(&manager.FieldDefs(ftUnknow), &EmptyFieldDefs());
}

TEST_F(ItemMetaDataManagerTest, UnreadableFilesLoadNothing) {
  std::string cut = kSysXml;
  // Cut to half its length, which leaves the XML unclosed.
  cut.resize(cut.size() / 2);
  const struct {
    const char* name;
    std::optional<std::string> sys, user;
    bool loads;
    std::string refTemplates;
  } cases[] = {
      {"no system file", std::nullopt, "<MetaData/>", false, ""},
      {"a system file cut short", cut, std::nullopt, false, ""},
      {"an empty system file", "", std::nullopt, false, ""},
      {"a user file cut short", kSysXml, "<MetaData><TemplatesRef><Template Name=\"New\"/>", true,
       "Generic Book Thesis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(WideToUtf8(SysFile()));
    std::filesystem::remove(WideToUtf8(UserFile()));
    if (c.sys) Put(SysFile(), *c.sys);
    if (c.user) Put(UserFile(), *c.user);
    TItemMetaDataManager manager;
    // A definition added before Load shows whether Load clears first. It is gone both on failure,
    // with a count of 0, and on success, where the only note definition is "content".
    manager.FieldDefs(ftNote).Add(u"before");
    EXPECT_EQ(manager.Load(), c.loads);
    EXPECT_EQ(TemplateNames(manager.Templates(ftRef)), c.refTemplates);
    // On failure every kind stays empty. A user file that is cut short is ignored, and the shipped
    // state loads.
    EXPECT_EQ(manager.FieldDefs(ftNote).Count(), c.loads ? 1 : 0);
  }
}

TEST_F(ItemMetaDataManagerTest, UndecipherableFileIsAnError) {
  test::WriteBytes(WideToUtf8(SysFile()), "plain bytes, not enciphered");
  TItemMetaDataManager manager;
  // Plain bytes where enciphered data is expected throw, unlike a missing, empty or cut-short
  // system file, for which Load returns false.
  EXPECT_THROW(manager.Load(), Exception);
}

TEST_F(ItemMetaDataManagerTest, FailedWritesReportFalseAndLeaveTheOldFile) {
  Put(SysFile(), kSysXml);
  TItemMetaDataManager manager;
  ASSERT_TRUE(manager.Load());
  // Writing under folders that do not exist returns false instead of throwing.
  EXPECT_FALSE(manager.SaveToFileSys(FDir.File("no/such/folder/FieldDefsSys.dat")));
  EXPECT_FALSE(manager.SaveToFileUser(FDir.File("no/such/folder/FieldDefsUser.dat")));
  // The user file's place taken by a folder: the system file is written, the
  // user file is not.
  std::filesystem::create_directories(WideToUtf8(UserFile()) + "/x");
  manager.Templates(ftRef).FindTemplate(u"Book").SetTitle(u"Volume");
  // Save still returns true, and the system file is written with the changed Book title.
  EXPECT_TRUE(manager.Save());
  EXPECT_NE(Text(SysFile()), kSysXml);
}

TEST_F(ItemMetaDataManagerTest, AssignCopiesAllKinds) {
  Put(SysFile(), kSysXml);
  TItemMetaDataManager source, copy;
  ASSERT_TRUE(source.Load());
  copy.Assign(source);
  EXPECT_EQ(Dump(copy), Dump(source));
  EXPECT_TRUE(copy.Templates(ftRef).SameTo(source.Templates(ftRef)));
  copy.Clear();
  // Clear empties all three kinds: three "defs" lines and no templates.
  EXPECT_EQ(Dump(copy), "defs\ndefs\ndefs\n");
}

TEST(MetaDataObjectsModule, StartsOnceAndStopsOnTheLastRequest) {
  // The module counts its starts. The second start reuses the objects, and the first stop leaves
  // them at the same address.
  StartMetaDataObjectsModule();
  TMetaTemplate* empty = &EmptyTemplate();
  StartMetaDataObjectsModule();
  StopMetaDataObjectsModule();
  EXPECT_EQ(&EmptyTemplate(), empty);
  // The defaults of the shared empty objects: the reference kind, a string type, no owner and no
  // flags.
  EXPECT_EQ(EmptyTemplates().FrameType(), ftRef);
  EXPECT_EQ(EmptyFieldDefs().ItemType(), ftRef);
  EXPECT_EQ(EmptyFieldDef().FieldType(), TFieldType::ftString);
  EXPECT_EQ(EmptyTemplateField().Owner(), nullptr);
  EXPECT_EQ(EmptyFlagsAdapter().Count(), 0);
  StopMetaDataObjectsModule();
}

}  // namespace
}  // namespace corvela

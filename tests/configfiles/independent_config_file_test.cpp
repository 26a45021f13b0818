/*
 * Tests TIndependentConfigFile through TTextFile, whose body is one Text element, using text
 * documents, XML nodes and enciphered files in a temporary folder. A load accepts a root with
 * exactly a Desc and a Def child. It reads the header from Desc, with fallbacks for unreadable
 * dates and versions, runs UpgradeDef for versions below 200 and then calls ReadDef. A save stamps
 * the dates, writes Desc and calls WriteDef. The hooks count calls and record file names, so tests
 * can check what the base class invoked, and Snapshot compares the whole object before and after a
 * refused load.
 */
#include "configfiles/independent_config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "configfiles/config_date_text.h"
#include "configfiles/config_file_errors.h"
#include "persistence/data_cipher.h"
#include "persistence/file_errors.h"
#include "persistence/storage.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Each UTF-16 comparison goes through this so that gtest can print both sides.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Milliseconds are zero, so the result compares exactly with dates read from documents that carry
// whole seconds or days.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

// A kind whose body is one "Text" element. Its older form (before version
// 200) kept the text without the "v2:" prefix that the upgrade adds, so a
// body converted twice shows it twice.
class TTextFile : public TIndependentConfigFile {
 public:
  // Text holds the body. The counters and FileNames record each call the base class makes to the
  // hooks below.
  std::u16string Text;
  bool FailUpgrade = false;
  bool FailWrite = false;
  int Upgrades = 0;
  int Reads = 0;
  // Set from Loading() inside ReadDef, so the round-trip test can check that ReadDef runs while a
  // load is in progress.
  bool LoadingInReadDef = false;
  std::vector<std::u16string> FileNames;

 protected:
  // The root check is exact, and PrepareRoot gives a saved document that root name.
  bool IsValidRoot(TXmlNode root) const override { return IsElement(root, u"QXConfigFile"); }
  void PrepareRoot(TXmlNode root) override { RenameElement(root, u"QXConfigFile"); }
  void ReadDef(TXmlNode def) override {
    ++Reads;
    LoadingInReadDef = Loading();
    Text = ElementText(FindChild(def, u"Text"));
  }
  void WriteDef(TXmlNode def) override {
    // A plain Exception here makes the write fail. This is how FailedSaveBackLeavesTheLoadedObject
    // forces the save-back after an upgrade to fail.
    if (FailWrite) throw Exception(u"body cannot be written");
    // An empty body writes no Text element, which is why the empty-header case expects <Def/>.
    if (!Text.empty()) SetElementText(AddChildElement(def, u"Text"), Text);
  }
  // Upgrades goes up even when the upgrade fails, so a test can see the hook ran.
  void UpgradeDef(TXmlNode def) override {
    ++Upgrades;
    if (FailUpgrade) {
      MarkUpgradeFailed();
      return;
    }
    TXmlNode text = FindChild(def, u"Text");
    const std::u16string old = ElementText(text);
    // The old text node is cleared before the new one is set, so "old" becomes "v2:old" rather
    // than two text pieces.
    text.remove_children();
    SetElementText(text, u"v2:" + old);
  }
  // Records every name reported. The tests expect exactly one entry per successful file load or
  // save and none when a load or save fails.
  void FileNameChanged(const std::u16string& fileName) override { FileNames.push_back(fileName); }
};

// A header with every field set and a known creation date.
std::u16string Document(const std::u16string& version, const std::u16string& text = u"body") {
  // Attributes follow the order SaveToString writes them. DepMod carries DependedModule, and
  // DateCreated has a date without a time.
  return u"<QXConfigFile><Desc Category=\"Cat\" Creator=\"Me\" Data=\"D\" DateModified=\"2022-01-02 03:04:05\" "
         u"DateCreated=\"2020-05-06\" DepMod=\"Mod\" Memo=\"M\" Source=\"S\" Title=\"APA Style\" Version=\"" +
         version + u"\" Subject=\"Sub\"/><Def><Text>" + text + u"</Text></Def></QXConfigFile>\n";
}

// Everything a file object holds, for comparing before and after.
std::string Snapshot(const TTextFile& f) {
  // Joins every header field, the name, the body, the version and both dates with "|", so one
  // string comparison shows whether anything changed.
  return U8(f.Category() + u"|" + f.Creator() + u"|" + f.Data() + u"|" + f.DependedModule() + u"|" + f.Memo() + u"|" +
            f.Source() + u"|" + f.Title() + u"|" + f.Subject() + u"|" + f.Name() + u"|" + f.Text) +
         "|" + std::to_string(f.Version()) + "|" + std::to_string(f.DateCreated()) + "|" +
         std::to_string(f.DateModified());
}

class IndependentConfigFileTest : public ::testing::Test {
 protected:
  // Writes `text` enciphered, as the product stores configuration files.
  std::u16string Store(const std::string& name, const std::u16string& text) {
    const std::u16string path = FDir.File(name);
    // EXPECT_TRUE rather than ASSERT_TRUE, so a failed write is recorded and the path is still
    // returned.
    EXPECT_TRUE(WriteTextFile(path, text, true));
    return path;
  }
  std::u16string StoredText(const std::u16string& path) {
    std::u16string text;
    EXPECT_TRUE(ReadTextFile(path, text, true));
    return text;
  }

  test::TTempDir FDir;
};

TEST(IndependentConfigFile, NewFileIsEmptyAtItsClassVersion) {
  class TNewer : public TTextFile {
   public:
    // A subclass that reports 300 shows that a new object takes its version from CurrentVersion.
    int CurrentVersion() const override { return 300; }
  };
  TTextFile file;
  EXPECT_TRUE(file.IsEmpty());
  EXPECT_EQ(file.Version(), 200);
  // Both dates stay 0 until a load or save sets them. Setting a name makes the object non-empty
  // without marking it dirty.
  EXPECT_EQ(file.DateCreated(), 0);
  EXPECT_EQ(file.DateModified(), 0);
  EXPECT_FALSE(file.IsDirty());
  EXPECT_EQ(TNewer().Version(), 300);
  file.SetName(u"APA");
  EXPECT_FALSE(file.IsEmpty());
  EXPECT_FALSE(file.IsDirty());
}

TEST(IndependentConfigFile, HeaderSettersMarkDirtyOnlyOnAChange) {
  using TSetter = void (TIndependentConfigFile::*)(const std::u16string&);
  const TSetter setters[] = {
      &TIndependentConfigFile::SetCategory, &TIndependentConfigFile::SetCreator,
      &TIndependentConfigFile::SetData,     &TIndependentConfigFile::SetDependedModule,
      &TIndependentConfigFile::SetMemo,     &TIndependentConfigFile::SetSource,
      &TIndependentConfigFile::SetTitle,    &TIndependentConfigFile::SetSubject,
  };
  // For each setter, the empty string equals the default and leaves the object clean, a new value
  // marks it dirty, and setting the same value again changes nothing.
  for (const TSetter setter : setters) {
    TTextFile file;
    (file.*setter)(u"");
    EXPECT_FALSE(file.IsDirty());
    (file.*setter)(u"x");
    EXPECT_TRUE(file.IsDirty());
    file.SetIsDirty(false);
    (file.*setter)(u"x");
    EXPECT_FALSE(file.IsDirty());
  }
}

TEST(IndependentConfigFile, AssignCopiesHeaderAndNameAndLeavesTheCopyClean) {
  TTextFile source;
  source.LoadFromString(Document(u"250"), u"APA");
  TTextFile copy;
  copy.SetTitle(u"old");
  // Assign leaves the body alone, so the test copies Text itself to let the snapshots match.
  copy.Text = source.Text;  // the body is the kind's to copy
  copy.Assign(source);
  // The copy was dirtied by SetTitle but ends clean after Assign, and it takes the source's
  // version (250) and dates.
  EXPECT_FALSE(copy.IsDirty());
  EXPECT_EQ(Snapshot(copy), Snapshot(source));
  EXPECT_EQ(copy.Version(), 250);
}

TEST(IndependentConfigFile, DocumentTextIsExact) {
  struct TCase {
    const char* Label;
    std::function<void(TTextFile&)> Fill;
    // DATES stands where both date attributes go. They depend on the moment of saving, so they are
    // filled in after the save.
    std::u16string Desc;  // attributes after the dates, then the body
  };
  const TCase cases[] = {
      {"every field, escaped",
       [](TTextFile& f) {
         f.SetCategory(u"A&B");
         f.SetCreator(u"<me>");
         f.SetData(u"'d'");
         f.SetDependedModule(u"Mod");
         f.SetMemo(u"line\"1\"");
         f.SetSource(u"src");
         f.SetTitle(u"Caf\u00E9 \U0001F600");
         f.SetSubject(u"sub");
         f.Text = u"x<y";
       },
       u"<Desc Category=\"A&amp;B\" Creator=\"&lt;me&gt;\" Data=\"&apos;d&apos;\" DATES DepMod=\"Mod\" "
       u"Memo=\"line&quot;1&quot;\" Source=\"src\" Title=\"Caf\u00E9 \U0001F600\" Version=\"200\" Subject=\"sub\"/>"
       u"<Def><Text>x&lt;y</Text></Def>"},
      {"empty header: only dates, title and version", [](TTextFile&) {},
       u"<Desc DATES Title=\"\" Version=\"200\"/><Def/>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTextFile file;
    c.Fill(file);
    const std::u16string text = file.SaveToString(u"APA");
    const std::u16string dates = u"DateModified=\"" + ConfigDateToText(file.DateModified()) + u"\" DateCreated=\"" +
                                 ConfigDateToText(file.DateCreated()) + u"\"";
    std::u16string desc = c.Desc;
    // 5 is the length of the placeholder "DATES".
    desc.replace(desc.find(u"DATES"), 5, dates);
    EXPECT_EQ(U8(text), U8(u"<QXConfigFile>" + desc + u"</QXConfigFile>\n"));
  }
}

TEST_F(IndependentConfigFileTest, FileRoundTripKeepsEveryFieldEnciphered) {
  TTextFile loaded;
  // Loaded with an empty name; the save then names the object after the file's stem.
  loaded.LoadFromString(Document(u"200", u"a &amp; b"), u"");
  const std::u16string path = FDir.File("APA Style.qxs");
  loaded.SaveToFile(path);
  EXPECT_EQ(U8(loaded.Name()), "APA Style");
  ASSERT_EQ(loaded.FileNames.size(), 1u);
  EXPECT_EQ(loaded.FileNames[0], path);

  const std::string stored = test::ReadBytes(FDir / "APA Style.qxs");
  // The plain root name does not occur in the stored bytes, and DecodeData on them gives exactly
  // what SaveToString produces.
  EXPECT_EQ(stored.find("QXConfigFile"), std::string::npos);
  EXPECT_EQ(DecodeData(stored), WideToUtf8(loaded.SaveToString(u"APA Style")));

  TTextFile file;
  file.LoadFromFile(path);
  EXPECT_EQ(U8(file.Name()), "APA Style");
  EXPECT_EQ(U8(file.Category()), "Cat");
  EXPECT_EQ(U8(file.Creator()), "Me");
  EXPECT_EQ(U8(file.Data()), "D");
  EXPECT_EQ(U8(file.DependedModule()), "Mod");
  EXPECT_EQ(U8(file.Memo()), "M");
  EXPECT_EQ(U8(file.Source()), "S");
  EXPECT_EQ(U8(file.Title()), "APA Style");
  EXPECT_EQ(U8(file.Subject()), "Sub");
  EXPECT_EQ(U8(file.Text), "a & b");
  EXPECT_EQ(file.Version(), 200);
  // Compared as text, because the reloaded date went through the stored text form.
  EXPECT_EQ(U8(ConfigDateToText(file.DateModified())), U8(ConfigDateToText(loaded.DateModified())));
  EXPECT_FALSE(file.IsDirty());
  EXPECT_FALSE(file.UpgradePending());
  // After loading from a file the object is clean, has nothing pending, and reported its path to
  // FileNameChanged once.
  EXPECT_TRUE(file.LoadingInReadDef);
  ASSERT_EQ(file.FileNames.size(), 1u);
  EXPECT_EQ(file.FileNames[0], path);
}

TEST(IndependentConfigFile, HeaderValuesThatCannotBeReadFallBack) {
  const struct {
    const char* Label;
    std::u16string Desc;
    bool CreatedNow, ModifiedNow;
    int Version;
  } cases[] = {
      {"both dates and version given",
       u"DateModified=\"2022-01-02 03:04:05\" DateCreated=\"2020-05-06\" Version=\"150\"", false, false, 150},
      {"no DateCreated", u"DateModified=\"2022-01-02 03:04:05\" Version=\"250\"", true, false, 250},
      {"unreadable dates", u"DateModified=\"yesterday\" DateCreated=\"2020-02-30\" Version=\"250\"", true, true, 250},
      {"no version", u"DateModified=\"2022-01-02\" DateCreated=\"2020-05-06\"", false, false, 200},
      {"version not a number", u"DateModified=\"2022-01-02\" DateCreated=\"2020-05-06\" Version=\"2.0\"", false, false,
       200},
      {"nothing at all", u"", true, true, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TTextFile file;
    // Now() before and after the load brackets the time a fallback date may take.
    const TDateTime before = Now();
    file.LoadFromString(u"<QXConfigFile><Desc " + c.Desc + u"/><Def/></QXConfigFile>", u"N");
    const TDateTime after = Now();
    const auto isNow = [&](TDateTime value) { return value >= before && value <= after; };
    EXPECT_EQ(isNow(file.DateCreated()), c.CreatedNow);
    EXPECT_EQ(isNow(file.DateModified()), c.ModifiedNow);
    if (!c.CreatedNow) {
      EXPECT_EQ(file.DateCreated(), At(2020, 5, 6));
    }
    // A version older than the class's is converted and then carries the current one.
    EXPECT_EQ(file.Version(), c.Version < 200 ? 200 : c.Version);
    // UpgradePending is set only when UpgradeDef ran during this load.
    EXPECT_EQ(file.UpgradePending(), c.Version < 200);
    EXPECT_EQ(U8(file.Title()), "");
  }
}

// Documents that are no configuration file of the class: refused by every
// load with its own error, and nothing of the object or the file is lost.
TEST_F(IndependentConfigFileTest, DamagedDocumentsAreRefusedAndNothingIsLost) {
  const struct {
    const char* Label;
    std::u16string Text;
  } cases[] = {
      {"empty", u""},
      {"not XML", u"just some text"},
      {"only Desc", u"<QXConfigFile><Desc Title=\"T\" Version=\"200\"/></QXConfigFile>"},
      {"only Def", u"<QXConfigFile><Def><Text>t</Text></Def></QXConfigFile>"},
      {"third child", u"<QXConfigFile><Desc Title=\"T\"/><Def/><Def/></QXConfigFile>"},
      {"text as third child", u"<QXConfigFile><Desc Title=\"T\"/><Def/>tail</QXConfigFile>"},
      {"another root", u"<QXConfigList><Desc Title=\"T\"/><Def/></QXConfigList>"},
      {"cut short in the body", u"<QXConfigFile><Desc Title=\"T\"/><Def><Text>t</Text><Text>"},
      {"cut short after the body", u"<QXConfigFile><Desc Title=\"T\"/><Def><Text>t</Text></Def>"},
      {"unclosed Desc", u"<QXConfigFile><Desc Title=\"T\"<Def/></QXConfigFile>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TTextFile file;
    // A good document is loaded first and FileNames is cleared, so any partial read or stray
    // callback from the failing loads would show.
    file.LoadFromString(Document(u"200", u"kept"), u"Keep");
    const std::string before = Snapshot(file);
    const std::u16string path = Store("Damaged.qxs", c.Text);
    const std::string stored = test::ReadBytes(FDir / "Damaged.qxs");
    file.FileNames.clear();

    try {
      file.LoadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const EQXConfigFile& error) {
      // A file load names the path in its error, while a string load gets the content error.
      EXPECT_EQ(U8(error.Message()), "Load config file \"" + U8(path) + "\" error");
    }
    try {
      file.LoadFromString(c.Text, u"Other");
      ADD_FAILURE() << "loaded";
    } catch (const EQXConfigFile& error) {
      EXPECT_EQ(U8(error.Message()), "Load config file content error");
    }
    EXPECT_EQ(Snapshot(file), before) << "the object changed";
    EXPECT_TRUE(file.FileNames.empty());
    // A refused load does not save anything back, so the stored bytes are unchanged.
    EXPECT_EQ(test::ReadBytes(FDir / "Damaged.qxs"), stored) << "the file changed";
  }
}

TEST_F(IndependentConfigFileTest, IndentedDocumentLoads) {
  // Indentation and CRLF line breaks between elements are accepted.
  const std::u16string path = Store("Hand.qxs",
                                    u"<QXConfigFile>\r\n  <Desc Title=\"Hand made\" Version=\"200\"/>\r\n"
                                    u"  <Def>\r\n    <Text>t</Text>\r\n  </Def>\r\n</QXConfigFile>\r\n");
  TTextFile file;
  file.LoadFromFile(path);
  EXPECT_EQ(U8(file.Title()), "Hand made");
  EXPECT_EQ(U8(file.Text), "t");
}

TEST_F(IndependentConfigFileTest, MissingOrUnreadableFileIsTheLoadErrorWithoutBlocking) {
  // Reading a FIFO with no writer would block, and /dev/zero never ends. The empty name points at
  // the folder itself, and Folder.qxs is a directory.
  ASSERT_EQ(::mkfifo((FDir.Path() / "Pipe.qxs").c_str(), 0600), 0);
  std::filesystem::create_directory(FDir / "Folder.qxs");
  for (const std::u16string& path : {FDir.File("Missing.qxs"), FDir.File(""), FDir.File("Folder.qxs"),
                                     FDir.File("Pipe.qxs"), std::u16string(u"/dev/zero")}) {
    SCOPED_TRACE(U8(path));
    // In a child, so that a read that blocks or runs away fails the test
    // instead of hanging it.
    EXPECT_EQ(test::InChild([&] {
                TTextFile file;
                try {
                  file.LoadFromFile(path);
                } catch (const EQXConfigFile& error) {
                  return error.Message() == u"Load config file \"" + path + u"\" error" && file.FileNames.empty();
                }
                return false;
              }),
              "true");
  }
}

TEST_F(IndependentConfigFileTest, UndecipherableFileRaisesTheStorageErrorAndStaysAsItWas) {
  const std::string plain = WideToUtf8(Document(u"200"));
  test::WriteBytes(FDir / "Plain.qxs", plain);
  TTextFile file;
  file.SetTitle(u"Keep");
  // A file stored without enciphering gives the storage error type, not EQXConfigFile, and the
  // object and the file stay as they were.
  EXPECT_THROW(file.LoadFromFile(FDir.File("Plain.qxs")), EDecodeFileError);
  EXPECT_EQ(U8(file.Title()), "Keep");
  EXPECT_EQ(test::ReadBytes(FDir / "Plain.qxs"), plain);
}

TEST_F(IndependentConfigFileTest, OlderDocumentIsConvertedOnceAndSavedBack) {
  const std::u16string path = Store("Old.qxs", Document(u"150", u"old"));
  TTextFile file;
  file.LoadFromFile(path);
  // The older body is converted once before ReadDef, so ReadDef sees "v2:old", and the object is
  // clean after the save-back.
  EXPECT_EQ(file.Upgrades, 1);
  EXPECT_EQ(file.Reads, 1);
  EXPECT_EQ(U8(file.Text), "v2:old");
  EXPECT_TRUE(file.UpgradePending());
  EXPECT_EQ(file.Version(), 200);
  EXPECT_EQ(file.DateCreated(), At(2020, 5, 6));
  EXPECT_FALSE(file.IsDirty());

  // Saved back at once, marked with the current version, so the next load
  // reads it as it is instead of converting the converted body again.
  const std::u16string saved = StoredText(path);
  // The saved-back file keeps the original DateCreated and now carries Version 200.
  EXPECT_NE(saved.find(u"Version=\"200\""), std::u16string::npos) << U8(saved);
  EXPECT_NE(saved.find(u"DateCreated=\"2020-05-06\""), std::u16string::npos) << U8(saved);
  TTextFile again;
  again.LoadFromFile(path);
  // Reading the saved-back file needs no upgrade, so the body is not prefixed a second time.
  EXPECT_EQ(again.Upgrades, 0);
  EXPECT_EQ(U8(again.Text), "v2:old");
  EXPECT_FALSE(again.UpgradePending());
}

TEST(IndependentConfigFile, OlderDocumentFromATextIsConvertedButNotSaved) {
  TTextFile file;
  file.LoadFromString(Document(u"150", u"old"), u"Old");
  EXPECT_EQ(file.Upgrades, 1);
  EXPECT_EQ(file.Reads, 1);
  EXPECT_EQ(U8(file.Text), "v2:old");
  // A string load has no file to write back to, so FileNameChanged is not called.
  EXPECT_TRUE(file.FileNames.empty());
  // Its own save writes the converted body as current.
  EXPECT_NE(file.SaveToString(u"Old").find(u"Version=\"200\""), std::u16string::npos);
}

TEST_F(IndependentConfigFileTest, BodyThatCannotBeConvertedIsTheUpgradeErrorAndTheFileIsKept) {
  const std::u16string path = Store("Old.qxs", Document(u"150", u"old"));
  const std::string stored = test::ReadBytes(FDir / "Old.qxs");
  TTextFile file;
  file.FailUpgrade = true;
  try {
    file.LoadFromFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const EQXConfigFile& error) {
    // The message names the document's Title, "APA Style", not the file name "Old.qxs".
    EXPECT_EQ(U8(error.Message()),
              "Your config file \"APA Style\" is in an older format and can not be upgraded automatically, please "
              "update to the latest version");
  }
  EXPECT_EQ(test::ReadBytes(FDir / "Old.qxs"), stored);
  EXPECT_TRUE(file.FileNames.empty());
  // The error is reported once; a following load starts clean.
  file.FailUpgrade = false;
  file.LoadFromFile(path);
  EXPECT_EQ(U8(file.Text), "v2:old");
}

TEST_F(IndependentConfigFileTest, FailedSaveBackLeavesTheLoadedObject) {
  const std::u16string path = Store("Old.qxs", Document(u"150", u"old"));
  const std::string stored = test::ReadBytes(FDir / "Old.qxs");
  TTextFile file;
  file.FailWrite = true;
  // A failing save-back does not fail the load: the object holds the converted body, the name from
  // the file stem and the document's dates, and the file is left untouched.
  file.LoadFromFile(path);
  EXPECT_EQ(U8(file.Text), "v2:old");
  EXPECT_EQ(U8(file.Name()), "Old");
  EXPECT_EQ(file.DateCreated(), At(2020, 5, 6));
  EXPECT_EQ(file.DateModified(), At(2022, 1, 2, 3, 4, 5));
  EXPECT_EQ(test::ReadBytes(FDir / "Old.qxs"), stored);
  // The single entry comes from the load itself, since the failed save-back reported no name.
  ASSERT_EQ(file.FileNames.size(), 1u);
}

TEST(IndependentConfigFile, LoadFromXmlReadsTheGivenRoot) {
  auto document = CreateXmlDocument(u"Outer");
  ASSERT_TRUE(XmlFromText(*document, u"<Outer>" + Document(u"200") + u"</Outer>"));
  TTextFile file;
  // The node passed in is the root that is read; the name comes from the second argument.
  file.LoadFromXML(DocumentRoot(*document).first_child(), u"Inner");
  EXPECT_EQ(U8(file.Title()), "APA Style");
  EXPECT_EQ(U8(file.Name()), "Inner");
  // Both the outer root (wrong name) and an empty node are refused, and the name from the last
  // good load stays.
  EXPECT_THROW(file.LoadFromXML(DocumentRoot(*document), u"Outer"), EQXConfigFile);
  EXPECT_THROW(file.LoadFromXML(TXmlNode(), u"None"), EQXConfigFile);
  EXPECT_EQ(U8(file.Name()), "Inner");
}

TEST_F(IndependentConfigFileTest, SaveStampsModifiedAndCreatedOnlyForANewFile) {
  const struct {
    const char* Label;
    bool Loaded;  // from a document created 2020-05-06
    std::u16string LoadedName;
    bool KeepsCreated;
  } cases[] = {
      {"new object", false, u"", false},
      {"loaded under a name", true, u"APA", true},
      {"loaded without a name", true, u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TTextFile file;
    if (c.Loaded) file.LoadFromString(Document(u"200"), c.LoadedName);
    const TDateTime before = Now();
    file.SaveToFile(FDir.File("APA.qxs"));
    EXPECT_GE(file.DateModified(), before);
    // DateCreated is kept only for a file loaded under a non-empty name. Otherwise the save sets
    // it equal to DateModified.
    EXPECT_EQ(file.DateCreated(), c.KeepsCreated ? At(2020, 5, 6) : file.DateModified());
    // Once saved under a name, later saves keep the creation date.
    const TDateTime created = file.DateCreated();
    // The second save keeps the creation date from the first, and the stored text carries it.
    file.SaveToFile(FDir.File("APA.qxs"));
    EXPECT_EQ(file.DateCreated(), created);
    EXPECT_NE(StoredText(FDir.File("APA.qxs")).find(u"DateCreated=\"" + ConfigDateToText(created) + u"\""),
              std::u16string::npos);
  }
}

TEST_F(IndependentConfigFileTest, FailedSaveIsTheSaveErrorAndChangesNothing) {
  TTextFile file;
  file.LoadFromString(Document(u"200"), u"APA");
  file.SetIsDirty(true);
  // The missing folder makes the write fail.
  const std::u16string path = FDir.File("missing/APA.qxs");
  try {
    file.SaveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const EQXConfigFile& error) {
    EXPECT_EQ(U8(error.Message()), "Save config file \"" + U8(path) + "\" error");
  }
  // A failed save leaves the dates, name and dirty flag as they were and reports no file name.
  EXPECT_EQ(file.DateModified(), At(2022, 1, 2, 3, 4, 5));
  EXPECT_EQ(file.DateCreated(), At(2020, 5, 6));
  EXPECT_EQ(U8(file.Name()), "APA");
  EXPECT_TRUE(file.IsDirty());
  EXPECT_TRUE(file.FileNames.empty());
}

TEST_F(IndependentConfigFileTest, ClassThatNamesNoRootCannotSave) {
  TIndependentConfigFile file;
  const std::u16string path = FDir.File("Nameless.qxs");
  try {
    // The base class names no root, so saving fails before anything is written, and DateModified
    // stays 0.
    file.SaveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const EQXConfigFile& error) {
    EXPECT_EQ(U8(error.Message()), "Save config file \"" + U8(path) + "\" error");
  }
  EXPECT_FALSE(std::filesystem::exists(FDir / "Nameless.qxs"));
  EXPECT_THROW(file.SaveToString(u"Nameless"), EQXConfigFile);
  EXPECT_EQ(file.DateModified(), 0);
  // Any root is accepted on reading.
  file.LoadFromString(u"<Anything><Desc Title=\"T\"/><Def/></Anything>", u"A");
  EXPECT_EQ(U8(file.Title()), "T");
}

}  // namespace
}  // namespace corvela

/*
 * These tests check TIndependentConfigList through TTestList, which accepts only the older
 * "QXConfigList" root and records each file binding. They cover the "[Item]" index text written by
 * SaveToFile and read by LoadFromFile, the one-time rewrite of an older XML listing, load and save
 * errors, case-insensitive lookup, deleting, replacing, sorting, categories, Assign, and scanning
 * a folder for file headers. The fixture writes enciphered files into a temporary folder with
 * Store, and StoredText deciphers them again, so a test can compare exact stored text.
 */
#include "configfiles/independent_config_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "configfiles/config_date_text.h"
#include "configfiles/config_file_errors.h"
#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "persistence/file_errors.h"
#include "persistence/storage.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// A kind's listing: older listings must have the root "QXConfigList", and
// every file binding is recorded.
class TTestList : public TIndependentConfigList {
 public:
  // Gets a file name each time the list binds to a file. An empty vector shows that a failed load
  // or save, or a folder scan, bound nothing.
  std::vector<std::u16string> FileNames;
  using TIndependentConfigList::LoadFromFolder;

 protected:
  bool IsValidRoot(TXmlNode root) const override { return IsElement(root, u"QXConfigList"); }
  void FileNameChanged(const std::u16string& fileName) override { FileNames.push_back(fileName); }
};

// One text per item, separated by commas.
template <class TText>
std::string Joined(const TIndependentConfigList& list, const TText& text) {
  // An empty list gives an empty string, and two items give "a,b".
  std::string joined;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) joined += ',';
    joined += text(list.Items(i));
  }
  return joined;
}

std::string Names(const TIndependentConfigList& list) {
  return Joined(list, [](const TIndependentConfigItem& item) { return U8(item.Name()); });
}

// An item with the header of `document`, as a folder scan or a loaded file gives it.
std::unique_ptr<TIndependentConfigItem> ItemOf(const std::u16string& document, const std::u16string& name) {
  TIndependentConfigFile file;
  file.LoadFromString(document, name);
  auto item = std::make_unique<TIndependentConfigItem>();
  item->Synchronize(file);
  return item;
}

// A minimal header with fixed dates, title "T" and version 200. The category is placed into the
// attribute as it is.
std::unique_ptr<TIndependentConfigItem> Named(const std::u16string& name, const std::u16string& category = u"") {
  return ItemOf(u"<R><Desc Category=\"" + category +
                    u"\" DateModified=\"2024-01-02\" DateCreated=\"2024-01-01\" "
                    u"Title=\"T\" Version=\"200\"/><Def/></R>",
                name);
}

class IndependentConfigListTest : public ::testing::Test {
 protected:
  // A damaged index may be looked up among the settings backups.
  ~IndependentConfigListTest() override { FreeConfigManager(); }

  std::u16string Store(const std::string& name, const std::u16string& text) {
    // The full path is returned so the list can be given the same name that it later reports
    // through FileNameChanged.
    const std::u16string path = FDir.File(name);
    EXPECT_TRUE(WriteTextFile(path, text, true));
    return path;
  }
  std::string StoredText(const std::string& name) const {
    // Reads the raw bytes and deciphers them, giving "<not enciphered>" when DecodeData yields
    // nothing.
    return DecodeData(test::ReadBytes(FDir / name)).value_or("<not enciphered>");
  }

  test::TTempDir FDir;
};

TEST_F(IndependentConfigListTest, IndexTextIsExactAndReadsBack) {
  TTestList list;
  list.Add(
      ItemOf(u"<R><Desc Category=\"Cat\" Creator=\"Me\" Data=\"D=1\" DateModified=\"2022-01-02 03:04:05\" "
             u"DateCreated=\"2020-05-06\" Source=\"S\" Title=\"APA Style\" Version=\"300\" Subject=\"Sub\"/>"
             u"<Def/></R>",
             u"APA"));
  list.Add(
      ItemOf(u"<R><Desc DateModified=\"2021-07-08 09:10:11\" DateCreated=\"2021-07-08\" Title=\"\" "
             u"Version=\"200\"/><Def/></R>",
             u"M\u00FCnchen"));
  const std::u16string path = FDir.File("index.dat");
  list.SaveToFile(path);
  // Each item becomes an "[Item]" section ending in a blank line, with CRLF line ends, and keys
  // come in a fixed order with Creator before Category. The second item shows that empty keys are
  // left out except Title, that a date with no time is written as the date alone, and that a
  // non-ASCII name is written as UTF-8.
  EXPECT_EQ(StoredText("index.dat"),
            "[Item]\r\nCreator=Me\r\nCategory=Cat\r\nData=D=1\r\nDateCreated=2020-05-06\r\n"
            "DateModified=2022-01-02 03:04:05\r\nName=APA\r\nSource=S\r\nTitle=APA Style\r\nVersion=300\r\n"
            "Subject=Sub\r\n\r\n"
            "[Item]\r\nDateCreated=2021-07-08\r\nDateModified=2021-07-08 09:10:11\r\nName=M\xC3\xBCnchen\r\n"
            "Title=\r\nVersion=200\r\n\r\n");
  // A successful save binds the list to the path exactly once.
  EXPECT_EQ(list.FileNames, std::vector<std::u16string>{path});
  EXPECT_TRUE(list.IsDirty()) << "a save leaves IsDirty alone";

  TTestList loaded;
  loaded.LoadFromFile(path);
  // Loading clears the dirty flag that adding set.
  EXPECT_FALSE(loaded.IsDirty());
  ASSERT_EQ(Names(loaded), "APA,M\xC3\xBCnchen");
  const TIndependentConfigItem& apa = loaded.Items(0);
  EXPECT_EQ(U8(apa.Creator() + u"|" + apa.Category() + u"|" + apa.Data() + u"|" + apa.Source() + u"|" + apa.Title() +
               u"|" + apa.Subject()),
            "Me|Cat|D=1|S|APA Style|Sub");
  EXPECT_EQ(apa.Version(), 300);
  EXPECT_EQ(U8(ConfigDateToText(apa.DateCreated()) + u"|" + ConfigDateToText(apa.DateModified())),
            "2020-05-06|2022-01-02 03:04:05");
  // The lookup ignores case, and the loaded item is owned by the list that loaded it.
  EXPECT_EQ(&apa, loaded.FindByName(u"apa"));
  EXPECT_EQ(apa.Owner(), &loaded);
  EXPECT_EQ(loaded.FileNames, std::vector<std::u16string>{path});
}

TEST_F(IndependentConfigListTest, IndexReadingIsLenientAndDefaultsMissingValues) {
  struct TCase {
    const char16_t* Text;
    const char* Names;
    const char* Titles;
    const char* Versions;
  };
  // Trailing whitespace of a line is dropped but a value keeps its leading space, as " T" shows.
  // LF line ends are read like CRLF. A missing or non-numeric Version falls back to 200.
  const TCase cases[] = {
      {u"", "", "", ""},
      {u"[Item]\r\nName=a\r\n", "a", "", "200"},
      // Comments, blank lines and text before the first section are dropped.
      {u"[Item]\r\n; Name=x\r\n   \r\n\tName=a\t\r\nTitle= T \r\n", "a", " T", "200"},
      {u"[x]\nName=skipped?\n", "skipped?", "", "200"},
      // Any bracketed line starts an item; keys are case-sensitive and the first one wins.
      {u"[Item]\nName=a\n[Other]\nname=b\nName=c\nName=d\nVersion=7\n", "a,c", ",", "200,7"},
      {u"[Item]\r\nName=a\r\nVersion=abc\r\n", "a", "", "200"},
      // A value runs from the key's "=" to the line's end; a shorter key is another key.
      {u"[Item]\nNam=x\nName=n=1\nTitle=t=2\nTitle=3\n", "n=1", "t=2", "200"},
      {u"[Item]\r\n[Item]\r\n", ",", ",", "200,200"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    const std::u16string path = Store("index.dat", c.Text);
    TTestList list;
    // The item added before loading is replaced by what the file holds, even when the file is
    // empty.
    list.Add(Named(u"old"));
    list.LoadFromFile(path);
    EXPECT_EQ(Names(list), c.Names);
    EXPECT_EQ(Joined(list, [](const TIndependentConfigItem& item) { return U8(item.Title()); }), c.Titles);
    EXPECT_EQ(Joined(list, [](const TIndependentConfigItem& item) { return std::to_string(item.Version()); }),
              c.Versions);
    EXPECT_FALSE(list.IsDirty());
    EXPECT_EQ(list.FindByName(u"old"), nullptr);
    EXPECT_EQ(StoredText("index.dat"), U8(c.Text)) << "an index is never rewritten on loading";
  }
}

TEST_F(IndependentConfigListTest, MissingDatesReadAsNow) {
  // "yesterday" is not a date, and DateModified is missing altogether.
  const std::u16string path = Store("index.dat", u"[Item]\r\nName=a\r\nDateCreated=yesterday\r\n");
  const TDateTime before = Now();
  TTestList list;
  list.LoadFromFile(path);
  ASSERT_EQ(list.Count(), 1);
  // 1.0 / 86400 is one second of a day, so each date must fall within the moment of loading, with
  // a second of slack on either side.
  EXPECT_GE(list.Items(0).DateCreated(), before - 1.0 / 86400);
  EXPECT_GE(list.Items(0).DateModified(), before - 1.0 / 86400);
  EXPECT_LE(list.Items(0).DateModified(), Now() + 1.0 / 86400);
}

TEST_F(IndependentConfigListTest, OlderXmlListingIsReadAndRewrittenAsIndexAtOnce) {
  const std::u16string path = Store(
      "index.dat",
      u"<QXConfigList><Item Name=\"b\" Title=\"B &amp; Co\" Version=\"150\" DateCreated=\"2020-01-02\" "
      u"DateModified=\"2020-01-03 04:05:06\"/><Other Name=\"x\"/><Item Name=\"a\" Creator=\"Me\"/></QXConfigList>");
  TTestList list;
  list.LoadFromFile(path);
  EXPECT_EQ(Names(list), "b,a");
  EXPECT_EQ(U8(list.Items(0).Title()), "B & Co");
  EXPECT_EQ(list.Items(0).Version(), 150);
  EXPECT_EQ(U8(list.Items(1).Creator()), "Me");
  EXPECT_FALSE(list.IsDirty());
  // Only the first item and the next section header are compared, because the second item had no
  // dates and was written with the time of loading.
  EXPECT_EQ(StoredText("index.dat").substr(0, 111),
            "[Item]\r\nDateCreated=2020-01-02\r\nDateModified=2020-01-03 04:05:06\r\nName=b\r\nTitle=B & Co\r\n"
            "Version=150\r\n\r\n[Item]\r\n");
  // Rewriting the listing as an index binds the file once, yet leaves the list clean.
  EXPECT_EQ(list.FileNames, std::vector<std::u16string>{path});
}

TEST_F(IndependentConfigListTest, UnusableListingIsTheLoadErrorAndChangesNothing) {
  // A named pipe and a folder with a listing's extension, neither of which can be read as a file.
  ASSERT_EQ(::mkfifo((FDir.Path() / "pipe.dat").c_str(), 0600), 0);
  fs::create_directory(FDir / "folder.dat");
  struct TCase {
    const char* Name;
    const char16_t* Text;  // stored when not null
  };
  const TCase cases[] = {
      {"missing.dat", nullptr},
      {"pipe.dat", nullptr},
      {"folder.dat", nullptr},
      // Not an index (it starts with a blank line), and no listing root.
      {"blank.dat", u"\r\n[Item]\r\nName=a\r\n"},
      {"root.dat", u"<QXConfigFile><Item Name=\"a\"/></QXConfigFile>"},
      // Cut short: rewriting it would lose the items after the cut for good.
      {"cut.dat", u"<QXConfigList><Item Name=\"a\"/><Item Name=\"b\"/><Item Na"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string path = FDir.File(c.Name);
    if (c.Text) Store(c.Name, c.Text);
    // Only regular files are snapshotted, so the bytes can be compared after the failed load.
    const std::string stored = fs::is_regular_file(FDir / c.Name) ? test::ReadBytes(FDir / c.Name) : "";
    // Runs in a child process that reports its result as text, so an open of the pipe that blocks
    // cannot hang the test run.
    EXPECT_EQ(test::InChild([&] {
                TTestList list;
                list.Add(Named(u"kept"));
                try {
                  list.LoadFromFile(path);
                } catch (const EQXConfigFile& error) {
                  // Each case must raise EQXConfigFile with the load message, and leave the
                  // earlier item in place, findable ignoring case, with no file bound.
                  return error.Message() == u"Load config file \"" + path + u"\" error" && Names(list) == "kept" &&
                         list.FindByName(u"KEPT") && list.FileNames.empty();
                }
                return false;
              }),
              "true");
    if (c.Text) {
      // A failed load never rewrites the file.
      EXPECT_EQ(test::ReadBytes(FDir / c.Name), stored);
    }
  }
}

TEST_F(IndependentConfigListTest, UndecipherableIndexRaisesTheStorageError) {
  // Written as plain bytes, without enciphering.
  test::WriteBytes(FDir / "index.dat", "[Item]\r\nName=plain\r\n");
  TTestList list;
  // A deciphering failure comes through as the storage error itself, not as EQXConfigFile.
  EXPECT_THROW(list.LoadFromFile(FDir.File("index.dat")), EDecodeFileError);
}

TEST_F(IndependentConfigListTest, FailedSaveIsTheSaveErrorAndKeepsTheOldIndex) {
  const std::u16string path = Store("index.dat", u"[Item]\r\nName=old\r\n");
  const std::string stored = test::ReadBytes(FDir / "index.dat");
  TTestList list;
  list.Add(Named(u"new"));
  const std::u16string unwritable = FDir.File("no/such/folder/index.dat");
  try {
    // The folders in this path do not exist, so the write must fail.
    list.SaveToFile(unwritable);
    ADD_FAILURE() << "saved";
  } catch (const EQXConfigFile& error) {
    EXPECT_EQ(U8(error.Message()), "Save config file \"" + U8(unwritable) + "\" error");
  }
  // A failed save binds no file, leaves the old index as it was and keeps the list's items.
  EXPECT_TRUE(list.FileNames.empty());
  EXPECT_EQ(test::ReadBytes(FDir / "index.dat"), stored);
  EXPECT_EQ(Names(list), "new");
}

TEST(IndependentConfigList, ItemsAreFoundByNameIgnoringCase) {
  TTestList list;
  EXPECT_FALSE(list.IsDirty());
  TIndependentConfigItem& first = list.Add(Named(u"First"));
  list.Add(Named(u"\u00C4rzte"));
  // Every Add marks the list dirty.
  EXPECT_TRUE(list.IsDirty());
  EXPECT_EQ(list.FindByName(u"fIRST"), &first);
  // Case is ignored for non-ASCII letters too, but a prefix does not match.
  EXPECT_EQ(list.FindByName(u"\u00E4RZTE"), &list.Items(1));
  EXPECT_EQ(list.FindByName(u"Firs"), nullptr);
  EXPECT_EQ(first.Owner(), &list);
}

TEST_F(IndependentConfigListTest, DeletingKeepsTheOtherItemsFindable) {
  struct TCase {
    const char16_t* Delete;
    const char* Left;
  };
  // Deleting by name ignores case. An unknown or empty name deletes nothing and leaves the list
  // clean, so the list is dirty exactly when two items remain.
  const TCase cases[] = {
      {u"A", "b,c"}, {u"b", "A,c"}, {u"C", "A,b"}, {u"none", "A,b,c"}, {u"", "A,b,c"},
  };
  const std::u16string path = Store("index.dat", u"[Item]\r\nName=A\r\n[Item]\r\nName=b\r\n[Item]\r\nName=c\r\n");
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Delete));
    TTestList list;
    list.LoadFromFile(path);
    list.Delete(std::u16string_view(c.Delete));
    EXPECT_EQ(Names(list), c.Left);
    EXPECT_EQ(list.IsDirty(), list.Count() == 2);
    // After each deletion, every remaining item must still be found under its own name.
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.FindByName(list.Items(i).Name()), &list.Items(i));
  }
}

TEST(IndependentConfigList, ItemsSharingANameAreDeletedOneByOne) {
  TTestList list;
  TIndependentConfigItem& first = list.Add(Named(u"apa"));
  TIndependentConfigItem& second = list.Add(Named(u"APA"));
  // With two names that are equal ignoring case, the lookup gives the later one.
  EXPECT_EQ(list.FindByName(u"Apa"), &second) << "the one added last";
  // Deleting by reference removes that very item, after which the other is found again.
  list.Delete(first);
  EXPECT_EQ(list.FindByName(u"apa"), &second);
  list.Delete(u"apa");
  EXPECT_EQ(list.Count(), 0);

  // Deleting by name leaves the hidden twin findable.
  list.Add(Named(u"x"));
  TIndependentConfigItem& last = list.Add(Named(u"X"));
  // The name lookup finds "X", the one added last, so that is the one removed.
  list.Delete(u"x");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.FindByName(u"x"), &list.Items(0));
  EXPECT_NE(&list.Items(0), &last);

  // An item of another list is no item of this one.
  TTestList other;
  TIndependentConfigItem& foreign = other.Add(Named(u"x"));
  list.Delete(foreign);
  EXPECT_EQ(list.Count(), 1);
}

TEST(IndependentConfigList, ReplacedItemIsFoundUnderItsOwnName) {
  TTestList list;
  list.Add(Named(u"old"));
  list.Add(Named(u"other"));
  list.SetItems(0, Named(u"new"));
  EXPECT_EQ(list.FindByName(u"old"), nullptr);
  ASSERT_EQ(list.FindByName(u"new"), &list.Items(0));
  EXPECT_EQ(list.Items(0).Owner(), &list);
  EXPECT_EQ(list.FindByName(u"other"), &list.Items(1));
  // Index 2 is one past the end of a two-item list.
  EXPECT_THROW(list.SetItems(2, Named(u"beyond")), std::out_of_range);
}

TEST(IndependentConfigList, SortOrdersNamesIgnoringCaseAndKeepsEqualOnesInOrder) {
  TTestList list;
  for (const char16_t* name : {u"beta", u"Alpha", u"alpha2", u"b", u"B", u"A"}) list.Add(Named(name));
  const TIndependentConfigItem* upperB = &list.Items(4);
  list.Sort();
  // The sort is stable: "b" was added before "B" and stays before it.
  EXPECT_EQ(Names(list), "A,Alpha,alpha2,b,B,beta");
  // Both spellings of "b" are equal ignoring case, so the lookup gives the later one in the sorted
  // order.
  EXPECT_EQ(list.FindByName(u"b"), upperB) << "the one sorted last";
  for (const char* name : {"A", "Alpha", "alpha2", "beta"})
    EXPECT_EQ(U8(list.FindByName(Utf8ToWide(name))->Name()), name);
}

TEST(IndependentConfigList, CategoriesAreSortedOnceEachAndAddedToWhatIsThere) {
  TTestList list;
  for (const auto& [name, category] :
       {std::pair{u"n1", u"B"}, {u"n2", u""}, {u"n3", u"A"}, {u"n4", u"B"}, {u"n5", u"a"}})
    list.Add(Named(name, category));
  TStringList categories;
  list.GetCategories(categories);
  // An empty category is listed as an empty first line. "A" and "a" give one entry, spelled as the
  // "A" that was added first, and Text ends each line with CRLF.
  EXPECT_EQ(U8(categories.Text()), "\r\nA\r\nB\r\n");
  TStringList given;
  given.Add(u"Z");
  given.Add(u"C");
  list.GetCategories(given);
  // Categories are added to what the list already holds, and the whole list comes out sorted.
  EXPECT_EQ(U8(given.Text()), "\r\nA\r\nB\r\nC\r\nZ\r\n");
}

TEST(IndependentConfigList, AssignCopiesTheItemsIntoTheList) {
  TTestList source;
  source.Add(Named(u"b", u"Cat"));
  source.Add(Named(u"a"));
  TTestList copy;
  copy.Add(Named(u"gone"));
  copy.Assign(source);
  EXPECT_EQ(Names(copy), "b,a");
  EXPECT_EQ(U8(copy.FindByName(u"B")->Category()), "Cat");
  EXPECT_EQ(copy.FindByName(u"B")->Owner(), &copy);
  // Assign copies the items, so the copy owns objects different from the source's, and its earlier
  // items are gone.
  EXPECT_NE(copy.FindByName(u"b"), source.FindByName(u"b"));
  EXPECT_EQ(copy.FindByName(u"gone"), nullptr);
  // Assigning a list to itself leaves its items as they were.
  copy.Assign(copy);
  EXPECT_EQ(Names(copy), "b,a");
}

std::u16string Doc(const std::u16string& desc) {
  // A file of the scanned kind. Its header is the Desc element before Def.
  return u"<QXConfigStyle>" + desc + u"<Def><Big/></Def></QXConfigStyle>\n";
}

TEST_F(IndependentConfigListTest, FolderScanListsReadableHeadersAndSkipsEverythingElse) {
  Store("b.qxs",
        Doc(u"<Desc Category=\"Cat\" DateCreated=\"2020-01-02\" Name=\"Fake\" Title=\"Bee\" Version=\"150\"/>"));
  Store("A.qxs", Doc(u"<Desc Title=\"Ay &amp; co\" Version=\"200\"/>"));
  // Extensions match ignoring case.
  Store("c.QXS", Doc(u"<Desc Title=\"Sea\"/>"));
  // Headers past the first small read, one of them past every read but the last.
  Store("mid.qxs", Doc(u"<Desc Memo=\"" + std::u16string(6000, u'm') + u"\" Title=\"Mid\"/>"));
  Store("long.qxs", Doc(u"<Desc Memo=\"" + std::u16string(200000, u'm') + u"\" Title=\"Long\"/>"));
  // A header of a small file past its first bytes, which end inside a
  // character of two bytes.
  std::u16string wideTitle = u"a";
  wideTitle.append(300, u'\u00e9');
  Store("wide.qxs", Doc(u"<Desc Title=\"" + wideTitle + u"\"/>"));
  // A broken character cannot hide the "/>" after it: the header ends there,
  // inside a value, and is no header.
  test::WriteBytes(FDir / "swallowed.qxs", EncodeData("<R><Desc Title=\"Swallowed\" X=\"\xE2/>\"/><Def/></R>"));
  // Only its first bytes are needed for the header, but it is read whole and
  // cannot be deciphered.
  std::string damaged = EncodeData(U8(Doc(u"<Desc Title=\"Damaged\"/>")));
  damaged.back() ^= 0x55;
  test::WriteBytes(FDir / "damaged.qxs", damaged);
  // A header that does not end within the largest read counts as none.
  Store("endless.qxs", Doc(u"<Desc Memo=\"" + std::u16string(TIndependentConfigList::kMaxHeaderRead, u'm') + u"\"/>"));
  Store("nodesc.qxs", u"<QXConfigStyle><Def/></QXConfigStyle>");
  // A header that comes after another element is not taken.
  Store("late.qxs", u"<QXConfigStyle><X/><Desc Title=\"after another empty element\"/><Def/></QXConfigStyle>");
  Store("open.qxs", u"<QXConfigStyle><Desc Title=\"never closed\"");
  Store("broken.qxs", u"<QXConfigStyle><Desc Title=unquoted/><Def/></QXConfigStyle>");
  Store("empty.qxs", u"");
  Store("other.qxc", Doc(u"<Desc Title=\"Other kind\"/>"));
  // Stored without enciphering, so it cannot be read, and the scan must leave it as it is.
  test::WriteBytes(FDir / "plain.qxs", U8(Doc(u"<Desc Title=\"Not enciphered\"/>")));
  const std::string plain = test::ReadBytes(FDir / "plain.qxs");
  ASSERT_EQ(::mkfifo((FDir.Path() / "pipe.qxs").c_str(), 0600), 0);
  fs::create_directory(FDir / "folder.qxs");
  // A hole just below the largest file a whole read takes: it reads as 2 GB
  // of zeros.
  test::WriteBytes(FDir / "huge.qxs", "");
  // 2000 shifted left by 20 is 2000 MiB.
  ASSERT_EQ(::truncate((FDir.Path() / "huge.qxs").c_str(), int64_t{2000} << 20), 0);

  // First in a child, so that a scan that blocks or runs out of memory fails
  // the test instead of hanging it.
  TTestList list;
  list.Add(Named(u"old"));
  ASSERT_EQ(test::InChild([&] {
              list.LoadFromFolder(FDir.File(""), u".qxs");
              return true;
            }),
            "true");
  // The scan is run again here so that its result can be checked in this process.
  list.LoadFromFolder(FDir.File(""), u".qxs");
  // Only six files give items, sorted by name ignoring case, and the item that was there before
  // the scan is gone.
  EXPECT_EQ(Names(list), "A,b,c,long,mid,wide");
  ASSERT_TRUE(list.FindByName(u"wide"));
  EXPECT_EQ(list.FindByName(u"wide")->Title(), wideTitle);
  EXPECT_EQ(U8(list.Items(0).Title()), "Ay & co");
  const TIndependentConfigItem* b = list.FindByName(u"B");
  ASSERT_TRUE(b);
  EXPECT_EQ(U8(b->Title() + u"|" + b->Category() + u"|" + ConfigDateToText(b->DateCreated())), "Bee|Cat|2020-01-02");
  EXPECT_EQ(b->Version(), 150);
  EXPECT_EQ(list.Items(2).Version(), 200);
  EXPECT_EQ(list.Items(2).Owner(), &list);
  // A scan marks the list dirty but binds it to no file.
  EXPECT_TRUE(list.IsDirty());
  EXPECT_TRUE(list.FileNames.empty());
  EXPECT_EQ(test::ReadBytes(FDir / "plain.qxs"), plain) << "a scan repairs nothing";
  EXPECT_EQ(test::ReadBytes(FDir / "damaged.qxs"), damaged);
}

TEST_F(IndependentConfigListTest, FolderWithoutFilesOfTheKindGivesAnEmptyList) {
  Store("a.qxc", Doc(u"<Desc Title=\"Other kind\"/>"));
  // Both a folder with no files of the kind and a folder that does not exist give an empty list,
  // with no error.
  for (const std::u16string& folder : {FDir.File(""), FDir.File("missing/")}) {
    SCOPED_TRACE(U8(folder));
    TTestList list;
    list.Add(Named(u"old"));
    list.LoadFromFolder(folder, u".qxs");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FindByName(u"old"), nullptr);
  }
}

TEST_F(IndependentConfigListTest, HeaderOfOneFileTakesItsNameFromTheFileName) {
  const std::u16string path = Store("Ann Arbor.qxs", Doc(u"<Desc Name=\"Other\" Title=\"T\"/>"));
  TTestList list;
  TXmlDocument xml;
  // LoadFileDesc reads one file's header into an item owned by the list but not added to it. The
  // name comes from the file name without its extension, not from the Name attribute.
  const std::unique_ptr<TIndependentConfigItem> item = list.LoadFileDesc(path, xml);
  ASSERT_TRUE(item);
  EXPECT_EQ(U8(item->Name()), "Ann Arbor");
  EXPECT_EQ(item->Owner(), &list);
  EXPECT_EQ(list.Count(), 0) << "not added";
  // A missing file gives no item and raises no error.
  EXPECT_FALSE(list.LoadFileDesc(FDir.File("missing.qxs"), xml));
}

}  // namespace
}  // namespace corvela

/*
 * Checks the in-memory index made of sections of lines. Saving writes each section under an
 * "[Item]" header followed by a blank line, as UTF-8 with CRLF line ends, enciphered; loading
 * deciphers and parses it back. Text not in index form is refused and leaves the sections as they
 * were; the same rules hold for the copy-free reader and for IsIndexText. Further tests check key
 * lookup by Value, how line breaks inside a line are flattened, the length limit, and files that
 * cannot be read.
 */
#include "configfiles/config_list_mem_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "persistence/file_errors.h"
#include "persistence/storage.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;
using TSections = std::vector<std::vector<std::string>>;

// Turns the sections into UTF-8 line lists so that whole indexes compare in one check and print on
// failure.
TSections SectionsOf(const TQXConfigListMemIni& ini) {
  TSections sections;
  for (int i = 0; i < ini.Count(); ++i) {
    std::vector<std::string>& lines = sections.emplace_back();
    for (const std::u16string& line : ini.Sections(i).Lines()) lines.push_back(WideToUtf8(line));
  }
  return sections;
}

// Appends sections after those already present; it never clears.
void Fill(TQXConfigListMemIni& ini, const TSections& sections) {
  for (const auto& lines : sections) {
    TStringList& section = ini.AddSection();
    for (const std::string& line : lines) section.Add(Utf8ToWide(line));
  }
}

class ConfigListMemIniTest : public ::testing::Test {
 protected:
  // A damaged index may be looked up among the settings backups.
  ~ConfigListMemIniTest() override { FreeConfigManager(); }

  std::string Plain(const std::string& name) const {
    // Text that does not decipher turns into a marker, so the comparison fails and shows why.
    return DecodeData(ReadBytes(FDir / name)).value_or("<not enciphered>");
  }

  test::TTempDir FDir;
};

TEST_F(ConfigListMemIniTest, SavesItemSectionsAsEncipheredUtf8WithCrLfAndReadsThemBack) {
  const TSections sections = {
      {"Creator=Ann", "DateCreated=2024-05-01", "DateModified=2024-05-02 10:20:30", "Name=APA", "Title=M\xC3\xBCnchen",
       "Version=200"},
      {"Name=b", "Title=", "Version=150"},
  };
  TQXConfigListMemIni ini;
  Fill(ini, sections);
  ASSERT_TRUE(ini.SaveToFile(FDir.File("index.dat")));

  // The raw bytes do not hold the header in plain text, which shows the file was enciphered.
  EXPECT_EQ(ReadBytes(FDir / "index.dat").find("[Item]"), std::string::npos);
  EXPECT_EQ(Plain("index.dat"),
            "[Item]\r\nCreator=Ann\r\nDateCreated=2024-05-01\r\nDateModified=2024-05-02 10:20:30\r\nName=APA\r\n"
            "Title=M\xC3\xBCnchen\r\nVersion=200\r\n\r\n"
            "[Item]\r\nName=b\r\nTitle=\r\nVersion=150\r\n\r\n");

  TQXConfigListMemIni loaded;
  // Three sections already loaded show that loading replaces them rather than appending.
  Fill(loaded, {{"Name=replaced"}, {}, {}});
  ASSERT_TRUE(loaded.LoadFromFile(FDir.File("index.dat")));
  EXPECT_EQ(SectionsOf(loaded), sections);
}

TEST_F(ConfigListMemIniTest, EmptyIndexIsAnEmptyFileAndLoadsAsNoSections) {
  ASSERT_TRUE(TQXConfigListMemIni().SaveToFile(FDir.File("index.dat")));
  // A list with no sections is saved as a zero-byte file.
  EXPECT_EQ(fs::file_size(FDir / "index.dat"), 0u);

  TQXConfigListMemIni ini;
  Fill(ini, {{"Name=old"}});
  ASSERT_TRUE(ini.LoadFromFile(FDir.File("index.dat")));
  EXPECT_EQ(ini.Count(), 0);
}

TEST_F(ConfigListMemIniTest, ReadingRules) {
  const struct {
    const char* name;
    std::u16string text;
    std::optional<TSections> sections;  // nothing: not in index form
  } cases[] = {
      {"empty text", u"", TSections{}},
      {"leading empty line", u"\r\n[Item]\r\nName=a\r\n", std::nullopt},
      {"leading blank", u" [Item]\r\nName=a\r\n", std::nullopt},
      {"older XML listing", u"<QXConfigList><Item Name=\"a\"/></QXConfigList>\n", std::nullopt},
      {"byte-order mark", u"\uFEFF[Item]\r\nName=a\r\n", std::nullopt},
      {"comments and lines of blanks are skipped", u"[Item]\r\n;Name=x\r\n \t \r\nName=a\r\n\r\n",
       TSections{{"Name=a"}}},
      {"lines before the first section are dropped", u"[broken\r\nName=lost\r\n[Item]\r\nName=kept",
       TSections{{"Name=kept"}}},
      {"any bracketed name starts a section, at any line end", u"[Item]\nName=a\n[Other]\nName=b\r[]\rName=c\r\n[ x ]",
       TSections{{"Name=a"}, {"Name=b"}, {"Name=c"}, {}}},
      {"lines are trimmed of blanks and control characters",
       u"[Item]\r\n \t\x01Name = a \t\x1F\r\n  [Item]  \r\nno equals sign",
       TSections{{"Name = a"}, {"no equals sign"}}},
      {"a section may stay empty", u"[Item]\r\n;x\r\n[Item]\r\n", TSections{{}, {}}},
      {"line without end", u"[Item]" + std::u16string(100000, u'x'), TSections{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = WideToUtf8(c.text);
    // IsIndexText must give the same answer as a full load.
    EXPECT_EQ(TQXConfigListMemIni::IsIndexText(text), c.sections.has_value());
    TQXConfigListMemIni ini;
    Fill(ini, {{"Name=old"}});
    // A refused text leaves the one preloaded section in place.
    EXPECT_EQ(ini.LoadFromText(text), c.sections.has_value());
    EXPECT_EQ(SectionsOf(ini), c.sections.value_or(TSections{{"Name=old"}}));
    // The same lines without a copy, and none at all from what is refused.
    TSections handed;
    // The callback sees views into the text for each section; refused text calls it no times.
    const bool read = TQXConfigListMemIni::ReadSections(text, [&](const TQXConfigListMemIni::TSectionLines& lines) {
      handed.emplace_back();
      for (const std::string_view line : lines) handed.back().emplace_back(line);
    });
    EXPECT_EQ(read, c.sections.has_value());
    EXPECT_EQ(handed, c.sections.value_or(TSections{}));
  }
}

TEST_F(ConfigListMemIniTest, ValueIsTheRestOfTheFirstLineWithTheKeyInItsExactCase) {
  TStringList section;
  for (const char16_t* line : {u"name=lower", u"Name=a=b", u"Name=second", u"Title", u"Empty=", u"=nameless"})
    section.Add(line);
  const struct {
    std::u16string key;
    std::u16string value;
  } cases[] = {
      {u"Name", u"a=b"}, {u"name", u"lower"}, {u"NAME", u""},     {u"Title", u""},
      {u"Empty", u""},   {u"Missing", u""},   {u"", u"nameless"}, {u"Name=a", u""}, {u"Nam", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.key));
    EXPECT_EQ(TQXConfigListMemIni::Value(section, c.key), c.value);
  }
}

// A title from a downloaded file may hold line breaks; written as they are,
// they would add lines and whole entries to the index.
TEST_F(ConfigListMemIniTest, LineBreakInsideALineCannotStartLinesOrSections) {
  TQXConfigListMemIni ini;
  Fill(ini, {{"Title=a\r\n[Item]\r\nName=evil", "Name=good\nTitle=x\r;y"}});
  ASSERT_TRUE(ini.SaveToFile(FDir.File("index.dat")));
  // Every CR and every LF inside a line becomes one blank, so the CRLF pair turns into two blanks
  // and no new line or section can begin.
  EXPECT_EQ(Plain("index.dat"), "[Item]\r\nTitle=a  [Item]  Name=evil\r\nName=good Title=x ;y\r\n\r\n");

  TQXConfigListMemIni loaded;
  ASSERT_TRUE(loaded.LoadFromFile(FDir.File("index.dat")));
  ASSERT_EQ(loaded.Count(), 1);
  // Each of the two lines comes back as one line holding the flattened text.
  EXPECT_EQ(TQXConfigListMemIni::Value(loaded.Sections(0), u"Name"), u"good Title=x ;y");
  EXPECT_EQ(TQXConfigListMemIni::Value(loaded.Sections(0), u"Title"), u"a  [Item]  Name=evil");
}

TEST_F(ConfigListMemIniTest, FileThatCannotBeReadAsIndexLeavesTheSectionsAloneWithoutBlocking) {
  ASSERT_TRUE(WriteTextFile(FDir.File("listing.dat"), u"<QXConfigList><Item Name=\"a\"/></QXConfigList>\n", true));
  // A FIFO that no one writes to.
  ASSERT_EQ(::mkfifo((FDir.Path() / "pipe.dat").c_str(), 0600), 0);
  fs::create_directory(FDir / "folder.dat");
  const struct {
    const char* name;
    std::u16string path;
  } cases[] = {
      {"older XML listing", FDir.File("listing.dat")},
      {"missing file", FDir.File("missing.dat")},
      {"folder", FDir.File("folder.dat")},
      {"FIFO without a writer", FDir.File("pipe.dat")},
      {"endless device", u"/dev/zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each load runs through test::InChild, which must report "true": loading failed and the
    // preloaded section stayed.
    EXPECT_EQ(test::InChild([&] {
                TQXConfigListMemIni ini;
                Fill(ini, {{"Name=old"}});
                return !ini.LoadFromFile(c.path) && SectionsOf(ini) == TSections{{"Name=old"}};
              }),
              "true");
  }
}

TEST_F(ConfigListMemIniTest, IndexTextPastTheLimitIsNotRead) {
  std::string text = "[Item]\r\nName=";
  // The text is padded to exactly the limit, which still loads.
  text.resize(TQXConfigListMemIni::kMaxTextLength, 'x');
  TQXConfigListMemIni ini;
  ASSERT_TRUE(ini.LoadFromText(text));
  EXPECT_EQ(ini.Count(), 1);

  // One byte more than the limit is refused.
  text += 'x';
  Fill(ini, {{"Name=old"}});
  EXPECT_FALSE(ini.LoadFromText(text));
  // One loaded section plus the one added by Fill makes two, and the refused load leaves both.
  EXPECT_EQ(ini.Count(), 2);
}

TEST_F(ConfigListMemIniTest, UndecipherableIndexRaisesTheStorageErrorAndKeepsItsBytes) {
  const std::string damaged = "[Item]\r\nName=plain, not enciphered\r\n\r\n";
  WriteBytes(FDir / "index.dat", damaged);
  TQXConfigListMemIni ini;
  // A plain file that fails to decipher raises the storage's own error, not a false result.
  EXPECT_THROW(ini.LoadFromFile(FDir.File("index.dat")), EDecodeFileError);
  // The failed load does not touch the file's bytes.
  EXPECT_EQ(ReadBytes(FDir / "index.dat"), damaged);
}

TEST_F(ConfigListMemIniTest, BinaryContentLoadsAsWhateverLinesItHolds) {
  std::string bytes = "[";
  // Since 37 and 256 share no factor, each run of 256 steps hits every byte value once, so the
  // 4096 bytes hold each value 16 times after a leading bracket.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37) & 0xFF);
  WriteBytes(FDir / "index.dat", EncodeData(bytes));
  TQXConfigListMemIni ini;
  EXPECT_TRUE(ini.LoadFromFile(FDir.File("index.dat")));
}

TEST_F(ConfigListMemIniTest, SaveIntoMissingFolderFailsAndCreatesNothing) {
  TQXConfigListMemIni ini;
  Fill(ini, {{"Name=a"}});
  EXPECT_FALSE(ini.SaveToFile(FDir.File("missing/index.dat")));
  // The failed save does not create the missing folder.
  EXPECT_FALSE(fs::exists(FDir / "missing"));
}

}  // namespace
}  // namespace corvela

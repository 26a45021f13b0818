// Usage data in memory and in real "user.dat" files in a temporary folder,
// damaged ones included.
#include "configfiles/custom_config_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/config_file_errors.h"
#include "persistence/storage.h"
#include "tests/test_support.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using enum TQXConfigFileType;

// UTF-8 copies make names readable in failure messages.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Parts go through EncodeDateTime; time and milliseconds default to zero.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, millisecond});
}

// Every name with its four values, in list order.
std::string Dump(TQXCustomConfigListData& data) {
  // Each record reads as name, F or dash for favourite, P or dash for pinned, the use count and,
  // after the at sign, the last use as std::to_string prints a double, such as "0.000000" for no
  // use.
  std::string out;
  for (int i = 0; i < data.Count(); ++i) {
    const TQXCustomConfigItemData& item = data.GetItemFromIndex(i);
    out += U8(data.Names(i)) + ":" + (item.Favorite() ? "F" : "-") + (item.Pinned() ? "P" : "-") +
           std::to_string(item.UsedCount()) + "@" + std::to_string(item.LastUse()) + ";";
  }
  return out;
}

std::u16string Decoded(const std::u16string& path) {
  std::u16string text;
  // EXPECT rather than ASSERT, so a failed read is reported and the caller gets empty text.
  EXPECT_TRUE(ReadTextFile(path, text, true));
  return text;
}

TEST(CustomConfigData, RecordsAreFoundIgnoringCaseAndKeptInNameOrder) {
  TQXCustomConfigListData data(nullptr);
  // "ALPHA" matches "Alpha" ignoring case and adds nothing, so three records remain, sorted
  // ignoring case with the first spelling kept.
  for (const char16_t* name : {u"beta", u"Alpha", u"alpha2", u"ALPHA"}) data.Add(name).SetUsedCount(1);
  EXPECT_EQ(Dump(data), "Alpha:--1@0.000000;alpha2:--1@0.000000;beta:--1@0.000000;");
  EXPECT_EQ(&data.GetItems(u"BETA"), &data.GetItemFromIndex(2));
  EXPECT_TRUE(data.IsDirty());

  // Deletion finds its name ignoring case as well.
  data.Delete(u"ALPHA2");
  EXPECT_EQ(Dump(data), "Alpha:--1@0.000000;beta:--1@0.000000;");
}

TEST(CustomConfigData, NamesWithoutARecordShareTheEmptyRecordThatNoChangeReaches) {
  TQXCustomConfigListData data(nullptr);
  TQXCustomConfigItemData& none = data.GetItems(u"APA");
  EXPECT_EQ(&none, &EmptyItemData());
  EXPECT_EQ(&data.GetItemFromIndex(0), &EmptyItemData());
  // Both an index past the end and a negative index give the shared empty record.
  EXPECT_EQ(&data.GetItemFromIndex(-1), &EmptyItemData());
  EXPECT_EQ(data.Count(), 0) << "a lookup creates nothing";

  TQXCustomConfigItemData& used = data.Add(u"Used");
  used.SetFavorite(true);
  used.SetPinned(true);
  used.SetUsedCount(7);
  used.SetLastUse(At(2024, 5, 1));
  const std::function<void()> changes[] = {
      [&] { none.SetFavorite(true); },          [&] { none.SetPinned(true); }, [&] { none.SetUsedCount(3); },
      [&] { none.SetLastUse(At(2024, 5, 1)); }, [&] { none.Assign(used); },
  };
  for (const auto& change : changes) {
    // Every change made through the shared record, Assign included, leaves it empty, so no lookup
    // of a missing name can leave values behind.
    change();
    EXPECT_TRUE(EmptyItemData().IsEmpty());
    EXPECT_FALSE(EmptyItemData().Favorite() || EmptyItemData().Pinned());
    EXPECT_EQ(EmptyItemData().UsedCount(), 0);
    EXPECT_EQ(EmptyItemData().LastUse(), 0);
  }
  // Deleting an unknown name removes nothing.
  data.Delete(u"nothing");
  EXPECT_EQ(data.Count(), 1);
}

TEST(CustomConfigData, OnlyEffectiveChangesMarkTheDataDirty) {
  const test::TTempDir dir;
  TQXCustomConfigListData data(nullptr);
  TQXCustomConfigItemData& item = data.Add(u"APA");
  item.SetUsedCount(2);
  // Saving clears the dirty mark, which every case then starts from.
  data.SaveToFile(dir.File("user.dat"));
  ASSERT_FALSE(data.IsDirty());

  struct TCase {
    const char* Name;
    std::function<void()> Change;
    bool Dirty;
  };
  // Setting a value to what it already is, adding a name already present in other case, or
  // deleting an unknown name leaves the data clean.
  const TCase cases[] = {
      {"same count", [&] { item.SetUsedCount(2); }, false},
      {"same favourite", [&] { item.SetFavorite(false); }, false},
      {"existing name", [&] { data.Add(u"apa"); }, false},
      {"unknown name deleted", [&] { data.Delete(u"MLA"); }, false},
      {"count", [&] { item.SetUsedCount(3); }, true},
      {"favourite", [&] { item.SetFavorite(true); }, true},
      {"pinned", [&] { item.SetPinned(true); }, true},
      {"last use", [&] { item.SetLastUse(At(2024, 1, 1)); }, true},
      {"new name", [&] { data.Add(u"MLA"); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change();
    EXPECT_EQ(data.IsDirty(), c.Dirty);
    // Each dirty case is saved so the next case starts clean again.
    if (data.IsDirty()) data.SaveToFile(dir.File("user.dat"));
  }
}

TEST(CustomConfigData, TheFileHoldsTheSetValuesOfEachNonEmptyRecordInNameOrder) {
  const test::TTempDir dir;
  const std::u16string path = dir.File("user.dat");
  TQXCustomConfigListData data(nullptr);
  TQXCustomConfigItemData& alpha = data.Add(u"Alpha");
  alpha.SetFavorite(true);
  alpha.SetLastUse(At(2024, 5, 1, 10, 20, 30, 123));
  alpha.SetUsedCount(3);
  alpha.SetPinned(true);
  data.Add(u"beta & <co>").SetUsedCount(-1);
  data.Add(u"cleared").SetFavorite(true);
  // A favourite set and then cleared leaves the record with no values, as does the record that was
  // only added.
  data.GetItems(u"cleared").SetFavorite(false);
  data.Add(u"Delta").SetLastUse(At(2024, 5, 1));
  data.Add(u"never");

  data.SaveToFile(path);
  // Each record writes only the values that were set, names are escaped, and last use is written
  // as date and time with milliseconds; the two records with no values are left out.
  EXPECT_EQ(U8(Decoded(path)),
            "<QXConfigData><Item Name=\"Alpha\" Favorite=\"1\" LastUse=\"2024-05-01T10:20:30.123\" Used=\"3\" "
            "Pinned=\"1\"/><Item Name=\"beta &amp; &lt;co&gt;\" Used=\"-1\"/><Item Name=\"Delta\" "
            "LastUse=\"2024-05-01T00:00:00.000\"/></QXConfigData>\n");
  // Saving also drops the records with no values from the list, taking five records down to three.
  EXPECT_EQ(data.Count(), 3) << "the empty records went";
  EXPECT_FALSE(data.IsDirty());

  // Loading the saved file gives the same records and leaves the data clean.
  TQXCustomConfigListData loaded(nullptr);
  loaded.LoadFromFile(path);
  EXPECT_EQ(Dump(loaded), Dump(data));
  EXPECT_FALSE(loaded.IsDirty());

  TQXCustomConfigListData empty(nullptr);
  empty.SaveToFile(path);
  // Data with no records is saved as an empty root element.
  EXPECT_EQ(U8(Decoded(path)), "<QXConfigData/>\n");
}

TEST(CustomConfigData, ReadingTakesWhatItCanFromEachItem) {
  const test::TTempDir dir;
  const std::u16string path = dir.File("user.dat");
  // Values that do not read are skipped one by one: a favourite of 2 or "yes" and a pinned of -1
  // count as not set, and text that is not a number or not a date leaves its value at zero.
  // Elements with another name and items without a name are skipped, and child elements are
  // ignored.
  ASSERT_TRUE(WriteTextFile(path,
                            u"<QXConfigData>"
                            u"<Item Name=\"APA\" Favorite=\"2\" Used=\"x\" LastUse=\"10:20\" Pinned=\"-1\"/>"
                            u"<Other Name=\"Skipped\" Used=\"5\"/>"
                            u"<Item Used=\"4\"/>"
                            u"<Item Name=\"MLA\" Favorite=\"yes\" Used=\"$10\" LastUse=\"2024-05-01\" Pinned=\"0\"/>"
                            u"<Item Name=\"apa\" Used=\"9\"><Child/></Item>"
                            u"</QXConfigData>",
                            true));
  TQXCustomConfigListData data(nullptr);
  data.LoadFromFile(path);
  // The count "$10" reads as 16, and the second "apa" keeps the first spelling "APA" with the
  // later count of 9.
  EXPECT_EQ(Dump(data), "APA:--9@0.000000;MLA:--16@" + std::to_string(At(2024, 5, 1)) + ";")
      << "a name given twice takes the later values";
}

// The kinds' folders, private to the test.
class CustomConfigDataFileTest : public ::testing::Test {
 protected:
  // The kinds' table must run for each kind's folders to be known.
  CustomConfigDataFileTest() { StartConfigFileTypesModule(); }
  ~CustomConfigDataFileTest() override { StopConfigFileTypesModule(); }

  test::TTempDir FDir;
  // The data and documents roots point into the temporary folder, so each kind's folder is private
  // to the test.
  test::TScopedEnv FData{"XDG_DATA_HOME", (FDir / "data").string()};
  test::TScopedEnv FDocs{"XDG_DOCUMENTS_DIR", (FDir / "docs").string()};
};

TEST_F(CustomConfigDataFileTest, EachKindKeepsItsOwnUserDat) {
  const TCfgFileInfoMatrix& styles = CfgFileInfoMatrices(cftStyle);
  const std::u16string path = styles.FileNameData(u"user.dat");
  TQXCustomConfigListData data(&styles);
  data.Load();
  EXPECT_EQ(data.Count(), 0);
  // A missing file loads as empty data and is not created.
  EXPECT_FALSE(std::filesystem::exists(WideToNative(path))) << "loading writes nothing";

  data.Add(u"APA").SetFavorite(true);
  data.Save();
  EXPECT_EQ(U8(Decoded(path)), "<QXConfigData><Item Name=\"APA\" Favorite=\"1\"/></QXConfigData>\n");

  // Themes read their own file, so the styles' record does not show up there.
  TQXCustomConfigListData themes(&CfgFileInfoMatrices(cftTheme));
  themes.Load();
  EXPECT_EQ(themes.Count(), 0);
  TQXCustomConfigListData again(&styles);
  again.Load();
  // A fresh object reads the saved record, found here in other case.
  EXPECT_TRUE(again.GetItems(u"apa").Favorite());

  std::filesystem::remove(WideToNative(path));
  again.Load();
  EXPECT_EQ(again.Count(), 0) << "a missing file is empty data";

  // Without a kind's table, saving writes nothing to the styles' file and loading leaves no
  // records.
  TQXCustomConfigListData orphan(nullptr);
  orphan.Add(u"APA");
  orphan.Save();
  orphan.Load();
  EXPECT_EQ(orphan.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(WideToNative(path)));
}

TEST_F(CustomConfigDataFileTest, ADamagedFileRaisesTheLoadErrorAndLosesNothing) {
  const std::u16string path = FDir.File("user.dat");
  const std::string loadError = "Load config file \"" + U8(path) + "\" error";
  struct TCase {
    const char* Name;
    std::function<void()> Damage;
    std::optional<std::string> Message;  // nothing: the storage's own error
  };
  const TCase cases[] = {
      {"wrong root",
       [&] { ASSERT_TRUE(WriteTextFile(path, u"<QXConfigList><Item Name=\"A\"/></QXConfigList>", true)); }, loadError},
      {"cut short",
       [&] { ASSERT_TRUE(WriteTextFile(path, u"<QXConfigData><Item Name=\"A\" Used=\"1\"/><Item", true)); }, loadError},
      {"empty", [&] { test::WriteBytes(FDir / "user.dat", ""); }, loadError},
      {"not XML", [&] { ASSERT_TRUE(WriteTextFile(path, u"\u0001\u0002 binary", true)); }, loadError},
      {"not enciphered", [&] { test::WriteBytes(FDir / "user.dat", "<QXConfigData/>"); }, std::nullopt},
      {"folder", [&] { std::filesystem::create_directory(FDir / "user.dat"); }, loadError},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo((FDir / "user.dat").c_str(), 0600), 0); }, loadError},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // remove_all also clears the folder left by the previous case.
    std::filesystem::remove_all(FDir / "user.dat");
    c.Damage();
    // The damaged bytes are kept only when the damage is a regular file, for comparing later.
    const std::string before =
        std::filesystem::is_regular_file(FDir / "user.dat") ? test::ReadBytes(FDir / "user.dat") : "";

    TQXCustomConfigListData data(nullptr);
    data.Add(u"Kept").SetUsedCount(4);
    const std::string dump = Dump(data);
    // The same load first runs inside test::InChild, which must report that it threw.
    EXPECT_EQ(test::InChild([&] {
                try {
                  data.LoadFromFile(path);
                } catch (const Exception&) {
                  return true;
                }
                return false;
              }),
              "true");
    try {
      data.LoadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const Exception& error) {
      // Only damage that deciphers gets the load error's message; text that is not enciphered
      // keeps the storage's own error.
      if (c.Message) {
        EXPECT_EQ(U8(error.Message()), *c.Message);
      }
    }
    // A failed load keeps every record, and the data stays dirty so that the next save writes
    // them.
    EXPECT_EQ(Dump(data), dump);
    EXPECT_TRUE(data.IsDirty());
    const bool regular = std::filesystem::is_regular_file(FDir / "user.dat");
    if (regular) {
      // Loading does not change a damaged file.
      EXPECT_EQ(test::ReadBytes(FDir / "user.dat"), before);
    }

    // The next save keeps the damaged bytes before it replaces them.
    std::filesystem::remove(FDir / "user.dat.broken");
    if (std::filesystem::is_directory(FDir / "user.dat")) {
      // With a folder in the file's place, the save raises the configuration-file error and the
      // case ends.
      EXPECT_THROW(data.SaveToFile(path), EQXConfigFile);
      continue;
    }
    data.SaveToFile(path);
    EXPECT_EQ(U8(Decoded(path)), "<QXConfigData><Item Name=\"Kept\" Used=\"4\"/></QXConfigData>\n");
    // A copy of the damaged bytes is made only when the damage was a regular file; a FIFO or an
    // empty name gives none.
    ASSERT_EQ(std::filesystem::exists(FDir / "user.dat.broken"), regular);
    if (regular) {
      EXPECT_EQ(test::ReadBytes(FDir / "user.dat.broken"), before);
    }
    // Replacing the copy shows that later saves leave it alone.
    test::WriteBytes(FDir / "user.dat.broken", "older");
    data.Add(u"More").SetFavorite(true);
    data.SaveToFile(path);
    EXPECT_EQ(test::ReadBytes(FDir / "user.dat.broken"), "older") << "kept once";
  }
}

TEST_F(CustomConfigDataFileTest, DamagedBytesThatCannotBeKeptAreNotReplaced) {
  const std::u16string path = FDir.File("user.dat");
  test::WriteBytes(FDir / "user.dat", "damaged");
  std::filesystem::create_directory(FDir / "user.dat.broken");
  TQXCustomConfigListData data(nullptr);
  // The damaged file fails to load and is marked to be copied at the next save.
  EXPECT_THROW(data.LoadFromFile(path), Exception);
  data.Add(u"APA").SetUsedCount(1);
  try {
    // With a folder in the copy's place the bytes cannot be kept, so the save raises the save
    // error.
    data.SaveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const Exception& error) {
    EXPECT_EQ(U8(error.Message()), "Save config file \"" + U8(path) + "\" error");
  }
  // The damaged file is still in place after the refused save.
  EXPECT_EQ(test::ReadBytes(FDir / "user.dat"), "damaged");
  EXPECT_TRUE(data.IsDirty());

  std::filesystem::remove(FDir / "user.dat.broken");
  data.SaveToFile(path);
  // Once the way is clear, the save copies the damaged bytes before it writes.
  EXPECT_EQ(test::ReadBytes(FDir / "user.dat.broken"), "damaged");

  TQXCustomConfigListData good(nullptr);
  // A file that loads clears the mark, so its next save makes no copy.
  good.LoadFromFile(path);
  std::filesystem::remove(FDir / "user.dat.broken");
  good.Add(u"MLA").SetPinned(true);
  good.SaveToFile(path);
  EXPECT_FALSE(std::filesystem::exists(FDir / "user.dat.broken")) << "a file that loaded is not kept";
}

TEST_F(CustomConfigDataFileTest, AFailedSaveRaisesTheSaveErrorAndKeepsTheData) {
  // The folder does not exist, so the save cannot write.
  const std::u16string path = FDir.File("missing/user.dat");
  TQXCustomConfigListData data(nullptr);
  data.Add(u"APA").SetPinned(true);
  try {
    data.SaveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const Exception& error) {
    EXPECT_EQ(U8(error.Message()), "Save config file \"" + U8(path) + "\" error");
  }
  // The failed save keeps the data dirty and its values as they were.
  EXPECT_TRUE(data.IsDirty());
  EXPECT_TRUE(data.GetItems(u"APA").Pinned());
}

}  // namespace
}  // namespace corvela

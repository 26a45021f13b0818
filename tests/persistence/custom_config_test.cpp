/*
 * Tests how TQXCustomConfig loads and saves persistent classes as enciphered XML files. The test
 * classes list their persisted members in StaticClassInfo tables and derive from TLogged.
 * TLogged's hook overrides record each call, together with what Loading() and SaveLoadNode()
 * showed, so the tests can check the order of hooks. TTestConfig nests a member object, an owned
 * pointer, a null pointer and a string list, and its constructor values differ from the declared
 * defaults. The fixture writes and reads files through EncodeData and DecodeData, and TearDown
 * calls FreeConfigManager so restores recorded in one test do not carry into the next.
 */
#include "persistence/custom_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "persistence/collection.h"
#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "persistence/file_errors.h"
#include "persistence/xml_persist.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

std::string U8(std::u16string_view text) { return WideToNative(text); }

using TEvents = std::vector<std::string>;

// Records every hook call as "<tag>.<hook>" and what the hook could see.
class TLogged : public TQXCustomConfig {
 public:
  std::string Tag;
  TEvents* Log = nullptr;
  // What the hooks saw of the load/save state.
  bool LoadingInHooks = false;
  std::string NodeInHooks;

 protected:
  // Before hooks call this ahead of the base hook, and after hooks call it once the base hook has
  // run. It overwrites both seen fields every time, so they hold the view of the last hook that
  // ran.
  void Note(const std::string& hook) {
    if (Log) Log->push_back(Tag + "." + hook);
    LoadingInHooks = Loading();
    // An empty name records that no node was current.
    NodeInHooks = SaveLoadNode() ? SaveLoadNode().name() : "";
  }
  void DoBeforeLoad() override {
    Note("BeforeLoad");
    TQXCustomConfig::DoBeforeLoad();
  }
  void DoAfterLoad() override {
    TQXCustomConfig::DoAfterLoad();
    Note("AfterLoad");
  }
  void DoBeforeSave() override {
    Note("BeforeSave");
    TQXCustomConfig::DoBeforeSave();
  }
  void DoAfterSave() override {
    TQXCustomConfig::DoAfterSave();
    Note("AfterSave");
  }
};

class TLeafConfig : public TLogged {
  QX_PERSISTENT_CLASS()

 public:
  int32_t Depth = 0;
  std::u16string Words;
  std::u16string Derived;  // not persisted; fixed up after loading

 protected:
  // Derived is set after the base after-load, so an owner whose after-load runs later already sees
  // it.
  void DoAfterLoad() override {
    TLogged::DoAfterLoad();
    Derived = Words + u"!";
  }
};

// Depth has a declared default of 0. As the all-default test shows, a sub-object whose members all
// sit at their defaults is left out of the file.
const TClassInfo& TLeafConfig::StaticClassInfo() {
  static const TClassInfo info(u"TLeafConfig", &TQXCustomConfig::StaticClassInfo(), {
      Int(u"Depth", &TLeafConfig::Depth, 0),
      Str(u"Words", &TLeafConfig::Words),
  });
  return info;
}

class TMidConfig : public TLogged {
  QX_PERSISTENT_CLASS()

 public:
  TLeafConfig Leaf;
  std::u16string Text;
};

const TClassInfo& TMidConfig::StaticClassInfo() {
  static const TClassInfo info(u"TMidConfig", &TQXCustomConfig::StaticClassInfo(), {
      Object(u"Leaf", &TMidConfig::Leaf),
      Str(u"Text", &TMidConfig::Text),
  });
  return info;
}

class TTestConfig : public TLogged {
  QX_PERSISTENT_CLASS()

 public:
  // Other is built by its member initialiser before this body runs, so it can be given a log and
  // tag here. Absent stays null and runs no hooks.
  explicit TTestConfig(std::u16string defaultFile = u"", TEvents* log = nullptr) : FDefault(std::move(defaultFile)) {
    Log = log;
    Tag = "Top";
    Mid.Log = Other->Log = log;
    Mid.Tag = "Mid";
    Mid.Leaf.Log = log;
    Mid.Leaf.Tag = "Leaf";
    Other->Tag = "Other";
  }

  std::u16string Name = u"initial";
  int32_t Count = 3;  // the declared default is 0
  TMidConfig Mid;
  std::unique_ptr<TLeafConfig> Other = std::make_unique<TLeafConfig>();
  std::unique_ptr<TLeafConfig> Absent;
  TStringList Lines;
  std::u16string Stamp;         // set by DoBeforeSave, so it reaches the file
  std::u16string LeafSeenByTop;  // the leaf's fix-up as the owner's after-load saw it

  // An empty default file name makes Save and Load do nothing.
  std::u16string GetDefaultFileName() const override { return FDefault; }
  std::u16string GetRootName() const override { return u"TestRoot"; }

 protected:
  void DoBeforeSave() override {
    Stamp = u"stamped";
    TLogged::DoBeforeSave();
  }
  // The leaf's value is copied after the base after-load, by which time the leaf's own after-load
  // has already run.
  void DoAfterLoad() override {
    TLogged::DoAfterLoad();
    LeafSeenByTop = Mid.Leaf.Derived;
  }

 private:
  std::u16string FDefault;
};

// Count is declared with default 0 but constructed as 3. So a file without Count loads 0, while a
// missing file leaves 3.
const TClassInfo& TTestConfig::StaticClassInfo() {
  using T = TTestConfig;
  static const TClassInfo info(u"TTestConfig", &TQXCustomConfig::StaticClassInfo(), {
      Str(u"Name", &T::Name),
      Int(u"Count", &T::Count, 0),
      Object(u"Mid", &T::Mid),
      Object(u"Other", &T::Other),
      Object(u"Absent", &T::Absent),
      Object(u"Lines", &T::Lines),
      Str(u"Stamp", &T::Stamp),
  });
  return info;
}

class CustomConfigTest : public ::testing::Test {
 protected:
  // Saved and loaded paths are recorded by the shared manager, so each test frees it at the end.
  void TearDown() override { FreeConfigManager(); }

  std::filesystem::path Path(const std::string& name) const { return FDir.Path() / name; }

  // Stores `xml` enciphered as the settings file `name`.
  void Store(const std::string& name, const std::string& xml) const { test::WriteBytes(Path(name), EncodeData(xml)); }

  std::optional<std::string> Stored(const std::string& name) const { return DecodeData(test::ReadBytes(Path(name))); }

  // This wraps the properties in the root and class elements the way Save writes them, so whole
  // files can be compared.
  static std::string Xml(const std::string& properties) {
    return "<TestRoot PropFormat=\"node\"><TTestConfig>" + properties + "</TTestConfig></TestRoot>\n";
  }

  test::TTempDir FDir;
};

TEST_F(CustomConfigTest, SaveWritesTheExactXmlEnciphered) {
  TTestConfig config;
  config.Name = u"a & b";
  config.Mid.Leaf.Depth = 2;
  config.Lines.Add(u"x");
  const std::u16string file = FDir.File("Test.dat");
  config.SaveToFile(file);
  EXPECT_TRUE(config.SaveSuccess());
  EXPECT_EQ(config.FileName(), file);
  // In the expected text the ampersand is escaped, and Count is written because 3 differs from its
  // default of 0. Mid carries only Leaf's Depth, Other and Absent are left out, Lines writes its
  // count and indexed items, and Stamp comes from the before-save hook.
  EXPECT_EQ(Stored("Test.dat"),
            Xml("<Name>a &amp; b</Name><Count>3</Count><Mid><Leaf><Depth>2</Depth></Leaf></Mid>"
                "<Lines Count=\"1\"><l0>x</l0></Lines><Stamp>stamped</Stamp>"));
}

TEST_F(CustomConfigTest, SaveAndLoadRoundTripThroughTheDefaultFile) {
  const std::u16string file = FDir.File("Test.dat");
  TTestConfig saved(file);
  // A surrogate pair and a CR LF in the name must both survive. They are compared as UTF-16 units
  // so a failure shows them.
  saved.Name = u"\U0001F600 line\r\nnext";
  saved.Count = 0;
  saved.Mid.Text = u"mid";
  saved.Mid.Leaf.Words = u"leaf";
  saved.Other->Depth = 7;
  saved.Lines.Add(u"");
  saved.Lines.Add(u"b");
  saved.Save();
  ASSERT_TRUE(saved.SaveSuccess());
  EXPECT_EQ(saved.FileName(), file);

  TTestConfig loaded(file);
  // FileName stays empty until a load succeeds.
  EXPECT_EQ(loaded.FileName(), u"");
  loaded.Load();
  EXPECT_TRUE(loaded.LoadSuccess());
  EXPECT_EQ(loaded.FileName(), file);
  EXPECT_EQ(test::Units(loaded.Name), test::Units(saved.Name));
  EXPECT_EQ(loaded.Count, 0);
  EXPECT_EQ(loaded.Mid.Text, u"mid");
  EXPECT_EQ(loaded.Mid.Leaf.Words, u"leaf");
  EXPECT_EQ(loaded.Mid.Leaf.Derived, u"leaf!");
  EXPECT_EQ(loaded.Other->Depth, 7);
  EXPECT_EQ(loaded.Lines.Lines(), (std::vector<std::u16string>{u"", u"b"}));
  EXPECT_EQ(loaded.Stamp, u"stamped");
  // Loading() goes back to false once the load is over.
  EXPECT_FALSE(loaded.Loading());
}

TEST_F(CustomConfigTest, AllDefaultSubConfigurationIsAbsentAndKeepsItsValuesOnLoad) {
  TTestConfig saved;
  saved.SaveToFile(FDir.File("Test.dat"));
  const auto text = Stored("Test.dat");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("<Mid>"), std::string::npos);
  EXPECT_EQ(text->find("<Other>"), std::string::npos);

  TTestConfig loaded;
  loaded.Mid.Text = u"before load";
  loaded.Other->Depth = 4;
  loaded.LoadFromFile(FDir.File("Test.dat"));
  EXPECT_EQ(loaded.Mid.Text, u"before load");
  EXPECT_EQ(loaded.Other->Depth, 4);
}

// A missing file is not an error: no hooks run, nothing is backed up, and the constructor values
// stay.
TEST_F(CustomConfigTest, MissingFileKeepsConstructorValues) {
  TEvents log;
  TTestConfig config(FDir.File("UserConfig.dat"), &log);
  config.Load();
  EXPECT_FALSE(config.LoadSuccess());
  EXPECT_EQ(config.FileName(), u"");
  EXPECT_EQ(config.Name, u"initial");
  EXPECT_EQ(config.Count, 3);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("UserConfig.dat.bak")));
}

TEST_F(CustomConfigTest, NoFileNameAtAllDoesNothing) {
  TEvents log;
  TTestConfig config(u"", &log);
  config.Save();
  config.Load();
  EXPECT_FALSE(config.SaveSuccess());
  EXPECT_FALSE(config.LoadSuccess());
  EXPECT_TRUE(log.empty());
}

// The root element's name is not checked, and Count takes its declared default of 0 because the
// file omits it.
TEST_F(CustomConfigTest, RootOfAnotherNameStillLoads) {
  Store("Test.dat", "<Other PropFormat=\"node\"><TTestConfig><Name>x</Name></TTestConfig></Other>");
  TTestConfig config;
  config.LoadFromFile(FDir.File("Test.dat"));
  EXPECT_TRUE(config.LoadSuccess());
  EXPECT_EQ(config.Name, u"x");
  EXPECT_EQ(config.Count, 0);
}

// Files that hold no object: taken for loaded, they would be backed up over
// a good backup and saved over by constructor values.
const struct {
  const char* Label;
  std::string Stored;
} kNoObject[] = {
    {"empty file", ""},
    {"no XML", EncodeData("plain words")},
    {"cut short", EncodeData("<TestRoot><TTestConfig><Name>cut</Name><Count>")},
};

// Each file that holds no object throws EDecodeFileError and leaves the object as constructed,
// with no file name recorded.
TEST_F(CustomConfigTest, FileWithoutAnObjectIsNoLoad) {
  for (const auto& c : kNoObject) {
    SCOPED_TRACE(c.Label);
    test::WriteBytes(Path("Test.dat"), c.Stored);
    TTestConfig config;
    EXPECT_THROW(config.LoadFromFile(FDir.File("Test.dat")), EDecodeFileError);
    EXPECT_FALSE(config.LoadSuccess());
    EXPECT_FALSE(config.Loading());
    EXPECT_EQ(config.FileName(), u"");
    EXPECT_EQ(config.Name, u"initial");
  }
  // A class that writes nothing at its defaults writes the root alone.
  Store("Test.dat", "<TestRoot PropFormat=\"node\"/>\n");
  TTestConfig config;
  config.LoadFromFile(FDir.File("Test.dat"));
  EXPECT_TRUE(config.LoadSuccess());
}

TEST_F(CustomConfigTest, FileWithoutAnObjectIsRestoredAndNeverBackedUp) {
  for (const auto& c : kNoObject) {
    SCOPED_TRACE(c.Label);
    // Each round starts with a fresh manager, because a path restored once is not restored again,
    // and with no old .broken copy.
    FreeConfigManager();
    std::filesystem::remove(Path("UserConfig.dat.broken"));
    Store("UserConfig.dat.bak", Xml("<Name>from backup</Name>"));
    const std::string backup = test::ReadBytes(Path("UserConfig.dat.bak"));
    test::WriteBytes(Path("UserConfig.dat"), c.Stored);
    TTestConfig config(FDir.File("UserConfig.dat"));
    config.Load();
    EXPECT_TRUE(config.LoadSuccess());
    EXPECT_EQ(config.Name, u"from backup");
    EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat")), backup);
    EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat.bak")), backup);
    // An empty file has nothing to keep, so only a non-empty damaged file is copied to .broken.
    if (c.Stored.empty()) {
      EXPECT_FALSE(std::filesystem::exists(Path("UserConfig.dat.broken")));
    } else {
      EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat.broken")), c.Stored);
    }
  }
}

// With no backup, Load throws the decode error that names the file, leaves the file's bytes as
// they were and makes no backup.
TEST_F(CustomConfigTest, FileWithoutAnObjectOrBackupFailsAndStaysAsItWas) {
  Store("UserConfig.dat", "<TestRoot><TTestConfig><Name>cut");
  const std::string damaged = test::ReadBytes(Path("UserConfig.dat"));
  TTestConfig config(FDir.File("UserConfig.dat"));
  try {
    config.Load();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(U8(error.Message()), U8(EDecodeFileError(FDir.File("UserConfig.dat")).Message()));
  }
  EXPECT_FALSE(config.LoadSuccess());
  EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat")), damaged);
  EXPECT_FALSE(std::filesystem::exists(Path("UserConfig.dat.bak")));
}

TEST_F(CustomConfigTest, HooksRunAroundReadingAndWritingAndCascade) {
  TEvents log;
  TTestConfig config(FDir.File("Test.dat"), &log);
  config.Mid.Leaf.Words = u"w";
  config.Save();
  // Before-save hooks run from the owner down, Other included, but only the top object gets an
  // after-save hook, and the null Absent gets none.
  EXPECT_EQ(log, (TEvents{"Top.BeforeSave", "Mid.BeforeSave", "Leaf.BeforeSave", "Other.BeforeSave", "Top.AfterSave"}));
  EXPECT_EQ(config.NodeInHooks, "TestRoot");

  log.clear();
  TTestConfig loaded(FDir.File("Test.dat"), &log);
  loaded.Load();
  // Sub-configurations are fixed up before their owner's own after-load work.
  EXPECT_EQ(log, (TEvents{"Top.BeforeLoad", "Leaf.AfterLoad", "Mid.AfterLoad", "Other.AfterLoad", "Top.AfterLoad"}));
  // The owner's after-load sees the leaf's fix-up of "w" as "w!".
  EXPECT_EQ(loaded.LeafSeenByTop, u"w!");
  EXPECT_TRUE(loaded.LoadingInHooks);
  EXPECT_EQ(loaded.NodeInHooks, "TestRoot");
  EXPECT_FALSE(loaded.Loading());
}

// A hook that rewrites the raw XML through the node it is given.
class TVersionedConfig : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string SeenVersion;

 protected:
  // The attribute is added to the root before the properties are written, and it lands ahead of
  // PropFormat in the file.
  void DoBeforeSave() override {
    AddAttribute(SaveLoadNode(), u"Version", u"2");
    TQXCustomConfig::DoBeforeSave();
  }
  void DoAfterLoad() override {
    TQXCustomConfig::DoAfterLoad();
    SeenVersion = AttributeValue(SaveLoadNode(), u"Version");
  }
};

const TClassInfo& TVersionedConfig::StaticClassInfo() {
  static const TClassInfo info(u"TVersionedConfig", &TQXCustomConfig::StaticClassInfo(), {});
  return info;
}

TEST_F(CustomConfigTest, HooksSeeTheDocumentRoot) {
  TVersionedConfig config;
  config.SaveToFile(FDir.File("Versioned.dat"));
  // With no properties and no overridden root name, only a root named QXConfig is written.
  EXPECT_EQ(Stored("Versioned.dat"), "<QXConfig Version=\"2\" PropFormat=\"node\"/>\n");
  TVersionedConfig loaded;
  loaded.LoadFromFile(FDir.File("Versioned.dat"));
  EXPECT_EQ(loaded.SeenVersion, u"2");
}

// A successful Load makes a backup only for the two settings file names, with letter case matched,
// and the backup then equals the file.
TEST_F(CustomConfigTest, GoodLoadBacksUpOnlyTheUserAndSystemSettings) {
  const struct {
    const char* Name;
    bool BackedUp;
  } cases[] = {{"UserConfig.dat", true}, {"SysConfig.dat", true}, {"CFUpdate.dat", false}, {"userconfig.dat", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Store(c.Name, Xml("<Name>good</Name>"));
    TTestConfig config(FDir.File(c.Name));
    config.Load();
    ASSERT_TRUE(config.LoadSuccess());
    const auto backup = Path(std::string(c.Name) + ".bak");
    ASSERT_EQ(std::filesystem::exists(backup), c.BackedUp);
    if (c.BackedUp) {
      EXPECT_EQ(test::ReadBytes(backup), test::ReadBytes(Path(c.Name)));
    }
  }
}

TEST_F(CustomConfigTest, LoadFromFileAloneMakesNoBackup) {
  Store("UserConfig.dat", Xml("<Name>good</Name>"));
  TTestConfig config;
  config.LoadFromFile(FDir.File("UserConfig.dat"));
  EXPECT_TRUE(config.LoadSuccess());
  EXPECT_FALSE(std::filesystem::exists(Path("UserConfig.dat.bak")));
}

// The value "many" fails to parse as a number, so Load restores from the backup and reads again.
// The retry succeeds, and the file ends up identical to the backup.
TEST_F(CustomConfigTest, InvalidPropertyTextIsRepairedFromTheBackup) {
  Store("UserConfig.dat", Xml("<Name>broken</Name><Count>many</Count>"));
  Store("UserConfig.dat.bak", Xml("<Name>from backup</Name><Count>8</Count>"));
  const std::string backup = test::ReadBytes(Path("UserConfig.dat.bak"));
  TTestConfig config(FDir.File("UserConfig.dat"));
  config.Load();
  EXPECT_TRUE(config.LoadSuccess());
  EXPECT_EQ(config.FileName(), FDir.File("UserConfig.dat"));
  EXPECT_EQ(config.Name, u"from backup");
  EXPECT_EQ(config.Count, 8);
  EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat")), backup);
  EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat.bak")), backup);
}

TEST_F(CustomConfigTest, InvalidPropertyTextWithoutUsableBackupFails) {
  const std::u16string message = u"Invalid integer value (many).";
  const std::string broken = Xml("<Name>broken</Name><Count>many</Count>");
  for (const bool brokenBackup : {false, true}) {
    SCOPED_TRACE(brokenBackup ? "broken backup" : "no backup");
    FreeConfigManager();
    // Each round starts with a fresh manager and no leftover backup, so the restore is tried anew.
    std::filesystem::remove(Path("UserConfig.dat.bak"));
    Store("UserConfig.dat", broken);
    if (brokenBackup) Store("UserConfig.dat.bak", broken);
    TTestConfig config(FDir.File("UserConfig.dat"));

    // The first failure is retried once after the restore; the retry's
    // error passes unchanged.
    try {
      config.Load();
      ADD_FAILURE() << "no exception";
    } catch (const ENativeXMLPersistent& error) {
      EXPECT_EQ(U8(error.Message()), U8(message));
    }
    EXPECT_FALSE(config.LoadSuccess());
    EXPECT_EQ(config.FileName(), u"");
    EXPECT_EQ(config.Name, u"broken");  // read before the bad property

    // The file was restored in this process already: a plain error now.
    try {
      config.Load();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
      // The second Load's error has the same message but is not of the ENativeXMLPersistent type.
      EXPECT_EQ(dynamic_cast<const ENativeXMLPersistent*>(&error), nullptr);
      EXPECT_EQ(U8(error.Message()), U8(message));
    }
    EXPECT_FALSE(config.Loading());
    // Whatever the backup held, the file ends with the broken bytes it started with.
    EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat")), EncodeData(broken));
  }
}

// The error carries the decode error's message, yet it is not of the EDecodeFileError type.
TEST_F(CustomConfigTest, UndecipherableFileEndsInThePlainBrokenFileError) {
  test::WriteBytes(Path("Test.dat"), "not enciphered");
  TTestConfig config(FDir.File("Test.dat"));
  try {
    config.Load();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(dynamic_cast<const EDecodeFileError*>(&error), nullptr);
    EXPECT_EQ(U8(error.Message()), U8(EDecodeFileError(FDir.File("Test.dat")).Message()));
  }
  EXPECT_FALSE(config.LoadSuccess());
}

TEST_F(CustomConfigTest, FailedWriteIsRecordedWithoutRaising) {
  test::WriteBytes(Path("plain-file"), "x");
  // A path under a plain file cannot be written.
  const std::u16string file = FDir.File("plain-file/Test.dat");
  TTestConfig config;
  config.SaveToFile(FDir.File("Good.dat"));
  ASSERT_TRUE(config.SaveSuccess());
  EXPECT_NO_THROW(config.SaveToFile(file));
  EXPECT_FALSE(config.SaveSuccess());
  // The failed save is recorded only in SaveSuccess, and FileName still takes the new path.
  EXPECT_EQ(config.FileName(), file);
}

}  // namespace
}  // namespace corvela

/*
 * Tests TQXConfigSys against SysConfig.dat in XDG_DATA_HOME/Corvela/Config: the exact XML that
 * Save writes, property order and escaping, list encodings, URLWebsiteRoot, and what the
 * ConfigSys() accessor does with a missing file, a backup, a damaged file or a path already marked
 * restored. The file passes through EncodeData and DecodeData, so the helpers encode what they
 * write and decode what they read. ConfigSys() hands back one shared object, so every test frees
 * it and ConfigManager on the way out.
 */
#include "settings/config_sys.h"

#include <gtest/gtest.h>

#include "persistence/config_manager.h"
#include "persistence/data_cipher.h"
#include "tests/test_support.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

class ConfigSysTest : public ::testing::Test {
 protected:
  // FDir is declared before FData, so its path exists when XDG_DATA_HOME is pointed into it.
  ConfigSysTest() : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()) {
    std::filesystem::create_directories(ConfigFolder());
  }
  ~ConfigSysTest() override {
    FreeConfigSys();
    FreeConfigManager();
  }

  std::filesystem::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }
  std::filesystem::path SysFile() const { return ConfigFolder() / "SysConfig.dat"; }
  // A file that does not decode yields a marker, so the comparison fails with a readable value.
  std::string DecodedSysFile() const { return DecodeData(test::ReadBytes(SysFile())).value_or("<undecipherable>"); }
  // Wraps the given elements in the same root and class elements that Save writes.
  void WriteSysXml(const std::string& inner) const {
    test::WriteBytes(SysFile(), EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys>" + inner +
                                           "</TQXConfigSys></QXSys>\n"));
  }

  test::TTempDir FDir;
  test::TScopedEnv FData;
};

// Of the properties left untouched, only LocaleID, at its initial 1033, and SelfFirst are written;
// the rest are left out.
TEST_F(ConfigSysTest, OnlyLanguageSetGivesTheExactFile) {
  TQXConfigSys settings;
  settings.LangCode = u"en_US";
  settings.Save();
  EXPECT_EQ(DecodedSysFile(),
            "<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>en_US</LangCode><LocaleID>1033</LocaleID>"
            "<SelfFirst>0</SelfFirst></TQXConfigSys></QXSys>\n");
}

TEST_F(ConfigSysTest, EveryPropertyRoundTripsInDeclaredOrder) {
  TQXConfigSys settings;
  settings.CfgFilesRevision = 42;
  settings.URLCfgFileUpdate = u"http://update.example/";
  settings.URLCfgFileUpdateCGI = u"cfgupdate.cgi";
  settings.TranslatePrompt = u"Translate <this> & \"that\"";
  settings.SelfFirst = true;
  settings.URLPDFTools = u"https://tools.example/pdf";
  settings.Save();
  const std::string xml = DecodedSysFile();
  // Comparing find positions checks the order; the trailing "<" keeps 42 from matching a longer
  // number such as 420.
  EXPECT_LT(xml.find("<CfgFilesRevision>42<"), xml.find("<LocaleID>"));
  EXPECT_LT(xml.find("<URLCfgFileUpdateCGI>"), xml.find("<TranslatePrompt>"));
  EXPECT_LT(xml.find("<SelfFirst>1<"), xml.find("<URLPDFTools>"));
  EXPECT_NE(xml.find("Translate &lt;this&gt; &amp; &quot;that&quot;"), std::string::npos);

  TQXConfigSys loaded;
  loaded.Load();
  EXPECT_EQ(loaded.CfgFilesRevision, 42);
  EXPECT_EQ(loaded.URLCfgFileUpdateCGI, u"cfgupdate.cgi");
  EXPECT_EQ(loaded.TranslatePrompt, settings.TranslatePrompt);
  EXPECT_TRUE(loaded.SelfFirst);
  EXPECT_EQ(loaded.URLPDFTools, u"https://tools.example/pdf");
}

// After Save the underscored fields hold each list's text. FrequentlyRefType ends every item with
// a comma, ServersAvailable quotes only items with blanks or quotes and doubles those quotes, and
// the filter maps end every line with CR LF.
TEST_F(ConfigSysTest, ListsTakeTheirPersistedForms) {
  TQXConfigSys settings;
  settings.FrequentlyRefType().Add(u"A");
  settings.FrequentlyRefType().Add(u"B");
  settings.ServersAvailable().Add(u"one.example");
  settings.ServersAvailable().Add(u"two example");
  settings.ServersAvailable().Add(u"say \"hi\"");
  settings.FileExtAndFilterNameMaps().Add(u"ris=RIS");
  settings.FileExtAndFilterNameMaps().Add(u"bib=BibTeX");
  settings.Save();
  EXPECT_EQ(settings._FrequentlyRefType, u"A,B,");
  EXPECT_EQ(settings._ServersAvailable, u"one.example,\"two example\",\"say \"\"hi\"\"\"");
  EXPECT_EQ(settings._FileExtAndFilterNameMaps, u"ris=RIS\r\nbib=BibTeX\r\n");

  TQXConfigSys loaded;
  loaded.Load();
  EXPECT_EQ(loaded.FrequentlyRefType().Lines(), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(loaded.ServersAvailable().Lines(),
            (std::vector<std::u16string>{u"one.example", u"two example", u"say \"hi\""}));
  EXPECT_EQ(loaded.FileExtAndFilterNameMaps().Lines(), (std::vector<std::u16string>{u"ris=RIS", u"bib=BibTeX"}));
}

TEST_F(ConfigSysTest, ServerListAcceptsBlanksAsSeparatorsAndTrims) {
  // Blanks and commas both separate servers, and blanks around the list are dropped.
  WriteSysXml("<_ServersAvailable>  a.example b.example,c.example  </_ServersAvailable>");
  TQXConfigSys loaded;
  loaded.Load();
  EXPECT_EQ(loaded.ServersAvailable().Lines(),
            (std::vector<std::u16string>{u"a.example", u"b.example", u"c.example"}));
}

TEST_F(ConfigSysTest, WebsiteRootIsCutAfterTheFirstSlashBehindTheFirstDot) {
  const struct {
    const char16_t* website;
    const char16_t* root;
  } cases[] = {
      {u"a.b/c/d", u"a.b/"},
      {u"http://www.corvela.example/en/index.html", u"http://www.corvela.example/"},
      {u"localhost/path", u"localhost/path"},
      {u"www.corvela.example", u"www.corvela.example"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToNative(c.website));
    WriteSysXml("<URLWebsite>" + WideToNative(c.website) + "</URLWebsite>");
    TQXConfigSys loaded;
    loaded.Load();
    EXPECT_EQ(loaded.URLWebsiteRoot(), c.root);
  }
}

TEST_F(ConfigSysTest, MissingLocaleReadsAsTheNoDefaultMarker) {
  WriteSysXml("<LangCode>de_DE</LangCode>");
  TQXConfigSys loaded;
  EXPECT_EQ(loaded.LocaleID, 1033);
  loaded.Load();
  // A file without LocaleID gives INT32_MIN rather than keeping the initial 1033.
  EXPECT_EQ(loaded.LocaleID, INT32_MIN);
  EXPECT_FALSE(loaded.SelfFirst);
}

TEST_F(ConfigSysTest, AccessorWithoutFileKeepsInitialValuesOnce) {
  TQXConfigSys& settings = ConfigSys();
  EXPECT_EQ(settings.LocaleID, 1033);
  EXPECT_FALSE(settings.LoadSuccess());
  EXPECT_EQ(&ConfigSys(), &settings);
  EXPECT_FALSE(std::filesystem::exists(SysFile()));
}

TEST_F(ConfigSysTest, AccessorRestoresAMissingFileFromItsBackup) {
  WriteSysXml("<LangCode>fr_FR</LangCode>");
  // Only the backup remains, and the accessor puts it back as SysConfig.dat before loading.
  std::filesystem::rename(SysFile(), ConfigFolder() / "SysConfig.dat.bak");
  EXPECT_EQ(ConfigSys().LangCode, u"fr_FR");
  EXPECT_TRUE(std::filesystem::exists(SysFile()));
}

TEST_F(ConfigSysTest, AccessorRaisesWhenTheFileIsMissingAndWasRestoredBefore) {
  // With the path marked restored, a missing file raises the reinstall error instead of giving
  // initial values as it does without a mark.
  ConfigManager().MarkRestored(NativeToWide(SysFile().string()));
  try {
    ConfigSys();
    FAIL() << "no error raised";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), u"Config file broken:\r\n\r\n" + NativeToWide(SysFile().string()) +
                                   u"\r\n\r\nyou need to reinstall");
  }
}

TEST_F(ConfigSysTest, BrokenFileRaisesAndStaysIntact) {
  // No backup exists, so the undecodable file raises and its bytes are kept.
  test::WriteBytes(SysFile(), "not a settings file at all");
  EXPECT_THROW(ConfigSys(), Exception);
  EXPECT_EQ(test::ReadBytes(SysFile()), "not a settings file at all");
}

// A restore takes only a backup that holds settings, and never destroys the
// damaged file: it stays, or its bytes go beside it.
TEST_F(ConfigSysTest, ADamagedFileIsRestoredOnlyFromAUsableBackupAndItsBytesAreKept) {
  const std::string damaged = "a damaged settings file of 35 bytes";
  const std::string good = EncodeData("<QXSys PropFormat=\"node\"><TQXConfigSys><LangCode>fr_FR</LangCode>"
                                      "</TQXConfigSys></QXSys>\n");
  const std::filesystem::path backup = ConfigFolder() / "SysConfig.dat.bak";
  const std::filesystem::path broken = ConfigFolder() / "SysConfig.dat.broken";
  // The good backup comes last because it leaves SysConfig.dat.broken behind, which the earlier
  // cases require to be absent.
  const struct {
    const char* Label;
    std::string Backup;
    bool Restored;
  } cases[] = {
      {"empty backup", "", false},
      {"backup without settings", EncodeData("<QXSys PropFormat=\"node\"/>\n"), false},
      {"good backup", good, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // Freeing both makes each case's ConfigSys() load from the files just written instead of
    // returning the previous case's object.
    FreeConfigSys();
    FreeConfigManager();
    test::WriteBytes(SysFile(), damaged);
    test::WriteBytes(backup, c.Backup);
    if (c.Restored) {
      EXPECT_EQ(ConfigSys().LangCode, u"fr_FR");
      EXPECT_EQ(test::ReadBytes(SysFile()), good);
      EXPECT_EQ(test::ReadBytes(broken), damaged);
    } else {
      try {
        ConfigSys();
        // ADD_FAILURE, unlike FAIL, does not return, so the file checks and the later cases still
        // run.
        ADD_FAILURE() << "no error raised";
      } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), u"Config file broken:\r\n\r\n" + NativeToWide(SysFile().string()) +
                                       u"\r\n\r\nyou need to reinstall");
      }
      EXPECT_EQ(test::ReadBytes(SysFile()), damaged);
      EXPECT_FALSE(std::filesystem::exists(broken));
    }
    EXPECT_EQ(test::ReadBytes(backup), c.Backup);
  }
}

TEST_F(ConfigSysTest, GoodLoadRefreshesTheBackup) {
  WriteSysXml("<LangCode>en_US</LangCode>");
  ConfigSys();
  // A successful load copies the main file byte for byte over the backup.
  EXPECT_EQ(test::ReadBytes(ConfigFolder() / "SysConfig.dat.bak"), test::ReadBytes(SysFile()));
}

}  // namespace
}  // namespace corvela

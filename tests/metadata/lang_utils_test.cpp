/*
 * Tests how translation catalogues are read from the configuration folder under a temporary
 * XDG_DATA_HOME, and how the language module is started and stopped. ReadCatalogueFile must accept
 * a catalogue stored as plain msgfmt output or enciphered, and must return nothing for anything
 * else: wrong content, damaged or oversized files, a FIFO or a folder. The module test checks
 * lookups in several domains, that two starts need two stops before translation ends, and that the
 * boot trace records the module once.
 */
#include "metadata/lang_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "persistence/data_cipher.h"
#include "tests/test_support.h"
#include "util/boot_trace.h"
#include "util/message_catalogue.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

// The sample catalogue is read from a path that the build supplies.
std::string Sample() { return test::ReadBytes(CORVELA_SAMPLE_CATALOGUE); }

class LangUtilsTest : public ::testing::Test {
 protected:
  // FData is initialized before the folder is created, so ConfigFolder lies inside the temporary
  // directory.
  LangUtilsTest() : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()) { fs::create_directories(ConfigFolder()); }
  // Resets the default domain, which the module test sets.
  ~LangUtilsTest() override { SetDefaultTextDomain(u""); }

  fs::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }
  std::u16string ConfigFile(const std::string& name) const { return NativeToWide((ConfigFolder() / name).string()); }

  test::TTempDir FDir;
  test::TScopedEnv FData;
};

TEST_F(LangUtilsTest, InstalledCatalogueReadsPlainOrEnciphered) {
  const std::string catalogue = Sample();
  const struct {
    const char* name;
    std::string stored;
    bool read;
  } cases[] = {
      {"plain, as msgfmt wrote it", catalogue, true},
      {"enciphered, as installed files are written", EncodeData(catalogue), true},
      {"enciphered, not a catalogue", EncodeData("<QXSys PropFormat=\"node\"/>"), false},
      {"enciphered, damaged", EncodeData(catalogue).substr(0, 40), false},
      {"neither", "Info file=Infodatei\n", false},
      {"empty", "", false},
      {"larger than any catalogue", catalogue + std::string(TMessageCatalogue::kMaxSize + 4096, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(ConfigFolder() / "CfgUpdater.dat", c.stored);
    const auto bytes = ReadCatalogueFile(ConfigFile("CfgUpdater.dat"));
    ASSERT_EQ(bytes.has_value(), c.read);
    if (bytes) {
      // Both plain and enciphered forms must give back the same catalogue bytes.
      EXPECT_TRUE(*bytes == catalogue);
    }
  }
  EXPECT_FALSE(ReadCatalogueFile(ConfigFile("Missing.dat")));
}

TEST_F(LangUtilsTest, WhatIsNoFileIsRefusedWithoutBlocking) {
  // A FIFO with no writer, which an open for reading could wait on forever.
  ASSERT_EQ(::mkfifo((ConfigFolder() / "Fifo.dat").c_str(), 0600), 0);
  fs::create_directory(ConfigFolder() / "Folder.dat");
  for (const char* name : {"Fifo.dat", "Folder.dat"}) {
    const std::u16string path = ConfigFile(name);
    // The read runs through InChild, and its result must come back as the text "true".
    EXPECT_EQ(test::InChild([&] { return !ReadCatalogueFile(path); }), "true") << name;
  }
}

TEST_F(LangUtilsTest, ModuleTracesAndPointsEveryDomainAtTheConfigFolder) {
  test::WriteBytes(ConfigFolder() / "CfgUpdater.dat", EncodeData(Sample()));
  test::WriteBytes(ConfigFolder() / "FieldDefsTrans.dat", Sample());
  SetDefaultTextDomain(u"CfgUpdater");
  StartBootTraceModule();
  StartLangUtilsModule();
  StartLangUtilsModule();
  EXPECT_EQ(Translate(u"Info file"), u"Infodatei");
  EXPECT_EQ(TranslateInDomain(u"FieldDefsTrans", u"User aborted"), u"Vom Benutzer abgebrochen");
  // An unknown domain returns the text unchanged.
  EXPECT_EQ(TranslateInDomain(u"Missing", u"User aborted"), u"User aborted");
  StopLangUtilsModule();
  EXPECT_EQ(Translate(u"Info file"), u"Infodatei") << "started twice, stopped once";
  StopLangUtilsModule();
  EXPECT_EQ(Translate(u"Info file"), u"Info file");
  StopBootTraceModule();

  const std::string log = test::ReadBytes(FDir.Path() / "data/Corvela/BootStrap.log");
  const size_t before = log.find("]: before QXLangUtils (");
  const size_t after = log.find("]: after QXLangUtils (");
  ASSERT_NE(before, std::string::npos) << log;
  ASSERT_NE(after, std::string::npos) << log;
  EXPECT_LT(before, after);
  // The search starts past the "after" line itself. Any further mention of the module would mean
  // it was traced twice.
  EXPECT_EQ(log.find("QXLangUtils", after + 20), std::string::npos) << "traced once: " << log;
}

}  // namespace
}  // namespace corvela

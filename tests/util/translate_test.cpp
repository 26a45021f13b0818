/*
 * Tests Translate and TranslateInDomain against catalogue files named "<domain>.cat" in a
 * temporary folder, reached through SetCatalogueSource with a reader that counts its calls. The
 * fixture sets that source when it is built and clears both the source and the default domain when
 * it is destroyed, so that no setting reaches the next test. The tests expect a text with no
 * usable translation to come back as written. They also expect each domain's catalogue to be read
 * once per source, even by threads looking up together, and domains that are not plain file names
 * never to reach the reader.
 */
#include "util/translate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

const fs::path kCatalogues = CORVELA_TEST_CATALOGUES;

// Catalogues "<domain>.cat" in a temporary folder, read as they are and
// counted, so that a test sees which domains were looked for and how often.
class TranslateTest : public ::testing::Test {
 protected:
  TranslateTest() { UseSource(); }
  ~TranslateTest() override {
    ClearCatalogueSource();
    SetDefaultTextDomain(u"");
  }

  void UseSource() {
    // The path handed to the reader is this prefix, the domain and ".cat", which is where Install
    // writes. The reader returns nothing when the file cannot be read, and every call counts as a
    // read.
    SetCatalogueSource(NativeToWide(FDir.Path().string() + "/"), u".cat", [this](const std::u16string& path) {
      ++FReads;
      std::string bytes;
      return platform::ReadWholeFile(path, bytes) ? std::optional(bytes) : std::nullopt;
    });
  }
  void Install(const std::string& domain, const std::string& bytes) const {
    test::WriteBytes(FDir / (domain + ".cat"), bytes);
  }

  test::TTempDir FDir;
  // Atomic because lookups on several threads may run the reader at once.
  std::atomic<int> FReads = 0;
};

std::string Sample() { return test::ReadBytes(CORVELA_SAMPLE_CATALOGUE); }
std::string ReaderCatalogue() { return test::ReadBytes(kCatalogues / "reader.mo"); }

TEST_F(TranslateTest, EachDomainReadsItsOwnCatalogue) {
  Install("CfgUpdater", Sample());
  Install("FieldDefsTrans", ReaderCatalogue());
  EXPECT_EQ(Translate(u"Info file"), u"Info file") << "no default domain yet";
  SetDefaultTextDomain(u"CfgUpdater");
  EXPECT_EQ(Translate(u"Info file"), u"Infodatei");
  EXPECT_EQ(Translate(u"Connected"), u"Connected");
  // An empty text comes back empty, and a domain with no catalogue leaves texts as written.
  EXPECT_EQ(Translate(u""), u"");
  EXPECT_EQ(TranslateInDomain(u"FieldDefsTrans", u"Connected"), u"Verbunden");
  EXPECT_EQ(TranslateInDomain(u"FieldDefsTrans", u"Info file"), u"Info file");
  EXPECT_EQ(TranslateInDomain(u"Elsewhere", u"Info file"), u"Info file");
}

TEST_F(TranslateTest, ACatalogueIsReadOnceWhetherFoundOrNot) {
  Install("CfgUpdater", Sample());
  SetDefaultTextDomain(u"CfgUpdater");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Translate(u"User aborted"), u"Vom Benutzer abgebrochen");
    EXPECT_EQ(TranslateInDomain(u"FieldDefsTrans", u"Connected"), u"Connected");
  }
  // Two reads: one for CfgUpdater and one for the missing FieldDefsTrans, so a lookup that found
  // no catalogue is remembered too.
  EXPECT_EQ(FReads, 2);

  // A catalogue that comes later is taken when the source is set anew.
  Install("FieldDefsTrans", ReaderCatalogue());
  // Still untranslated, because the earlier miss stays remembered until UseSource sets the source
  // anew.
  EXPECT_EQ(TranslateInDomain(u"FieldDefsTrans", u"Connected"), u"Connected");
  UseSource();
  EXPECT_EQ(TranslateInDomain(u"FieldDefsTrans", u"Connected"), u"Verbunden");
}

TEST_F(TranslateTest, UnusableCataloguesLeaveTextsAsWritten) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", Sample().substr(0, Sample().size() / 2)},
      {"empty", ""},
      {"not a catalogue", "Info file=Infodatei\n"},
      {"foreign charset", test::ReadBytes(kCatalogues / "latin1.mo")},
  };
  SetDefaultTextDomain(u"CfgUpdater");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install("CfgUpdater", c.bytes);
    UseSource();
    EXPECT_EQ(Translate(u"Info file"), u"Info file");
    EXPECT_EQ(Translate(u"Connected"), u"Connected");
  }
  // A reader that throws must leave the text as written rather than let the exception out.
  SetCatalogueSource(u"/", u".cat",
                     [](const std::u16string&) -> std::optional<std::string> { throw std::bad_alloc(); });
  EXPECT_EQ(Translate(u"Info file"), u"Info file") << "a reader that fails";
}

TEST_F(TranslateTest, DomainsThatAreNoPlainFileNamesAreNeverLookedFor) {
  fs::create_directories(FDir / "sub");
  test::WriteBytes(FDir / "sub/x.cat", Sample());
  Install("CfgUpdater", Sample());
  // Paths, dot names, backslashes and line breaks never reach the reader, which FReads staying at
  // zero confirms.
  for (const std::u16string domain : {u"sub/x", u"../CfgUpdater", u"..", u".", u"a\\b", u"x\ny"})
    EXPECT_EQ(TranslateInDomain(domain, u"Info file"), u"Info file") << test::Units(domain);
  EXPECT_EQ(FReads, 0);
}

TEST_F(TranslateTest, ClearedSourceTranslatesNothing) {
  Install("CfgUpdater", Sample());
  SetDefaultTextDomain(u"CfgUpdater");
  EXPECT_EQ(Translate(u"Info file"), u"Infodatei");
  ClearCatalogueSource();
  EXPECT_EQ(Translate(u"Info file"), u"Info file");
}

TEST_F(TranslateTest, ThreadsLookingUpTogetherShareOneLoad) {
  Install("CfgUpdater", Sample());
  SetDefaultTextDomain(u"CfgUpdater");
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        if (Translate(u"Info file") != u"Infodatei" || TranslateInDomain(u"Other", u"Info file") != u"Info file")
          ++wrong;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // Eight threads of 200 lookups each still cause only two reads, one per domain.
  EXPECT_EQ(FReads, 2);
}

}  // namespace
}  // namespace corvela

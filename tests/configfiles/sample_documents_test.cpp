// The sample tree that the main job publishes holds what the application
// reads: configuration-file documents of each kind with a full header, and
// themes that load and save back to the same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configfiles/config_date_text.h"
#include "configfiles/theme_config_file.h"
#include "tests/configfiles/config_kind_fixture.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela {
namespace {

namespace fs = std::filesystem;

// Root of the published sample tree, taken from the CORVELA_SAMPLE_TREE macro; every folder the
// tests visit is joined below it.
const fs::path kSampleTree = CORVELA_SAMPLE_TREE;

// Reads the raw bytes and decodes them as UTF-8 into the UTF-16 text that LoadFromString takes.
std::u16string FileText(const fs::path& path) { return Utf8ToWide(test::ReadBytes(path)); }

// The file name without its extension, so "Dark.qxm" gives "Dark"; used as the document name when
// loading and saving.
std::u16string NameOf(const fs::path& path) { return Utf8ToWide(path.stem().string()); }

class SampleDocumentsTest : public test::ConfigKindTest {
 protected:
  // Each kind's sample files, in the kind's folder and its volumes' folder.
  template <class Visit>
  static void ForEachSample(Visit visit) {
    for (TQXConfigFileType kind : kConfigFileTypes) {
      // The unknown kind has no sample folders of its own, so it is never asked for them.
      if (kind == TQXConfigFileType::cftUnknown) continue;
      for (const std::u16string& folder : {CfgFileTypeRelPath(kind), CfgFileTypeRelPathVolumes(kind)}) {
        // The relative folder is joined below the tree with every backslash removed from it.
        const fs::path dir = kSampleTree / WideToUtf8(StringReplace(folder, u"\\", u""));
        // A kind may have samples in only one of its two folders; a missing folder is skipped, and
        // the count check in the first test catches a tree with none at all.
        if (!fs::exists(dir)) continue;
        // Entries are not filtered, so any stray file in a kind's folder fails the extension check
        // below.
        for (const auto& file : fs::directory_iterator(dir)) visit(kind, file.path());
      }
    }
  }
};

TEST_F(SampleDocumentsTest, EverySampleIsADocumentOfItsKindWithAFullHeader) {
  int samples = 0;
  ForEachSample([&](TQXConfigFileType kind, const fs::path& path) {
    SCOPED_TRACE(path.string());
    ++samples;
    EXPECT_EQ(Utf8ToWide(path.extension().string()), CfgFileInfoMatrices(kind).FileExt());
    // Theme documents are read with the theme class, whose root element differs from the other
    // kinds'; every other kind uses the base class.
    std::unique_ptr<TQXCustomConfigFile> file = kind == TQXConfigFileType::cftTheme
                                                    ? std::make_unique<TThemeConfigFile>()
                                                    : std::make_unique<TQXCustomConfigFile>();
    ASSERT_NO_THROW(file->LoadFromString(FileText(path), NameOf(path)));
    EXPECT_FALSE(file->Title().empty());
    EXPECT_FALSE(file->Category().empty());
    EXPECT_FALSE(file->Creator().empty());
    EXPECT_GT(file->DateCreated(), 0);
    // A document saved once has equal dates, so the modified date may equal the created one but
    // never come before it.
    EXPECT_GE(file->DateModified(), file->DateCreated());
  });
  // Without this, a wrong tree path would visit nothing and pass with no checks made.
  EXPECT_GT(samples, 0) << "no samples below " << kSampleTree;
}

TEST_F(SampleDocumentsTest, SampleThemesSaveBackToTheirOwnText) {
  ForEachSample([&](TQXConfigFileType kind, const fs::path& path) {
    if (kind != TQXConfigFileType::cftTheme) return;
    SCOPED_TRACE(path.string());
    const std::u16string text = FileText(path);
    TThemeConfigFile theme;
    theme.LoadFromString(text, NameOf(path));
    EXPECT_FALSE(theme.IsEmpty());
    // The date as loaded, kept as text before saving.
    const std::u16string modified = ConfigDateToText(theme.DateModified());
    const std::u16string saved = theme.SaveToString(NameOf(path));
    // The saved text carries DateModified as it stands after the save, so that date is swapped
    // back for the loaded one; everything else must match the file byte for byte.
    EXPECT_EQ(WideToUtf8(StringReplace(saved, ConfigDateToText(theme.DateModified()), modified)), WideToUtf8(text));
  });
}

}  // namespace
}  // namespace corvela

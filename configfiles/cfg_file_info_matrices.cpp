/*
 * Holds one descriptor object per configuration-file kind and looks each one up by kind through
 * CfgFileInfoMatrices. Each descriptor is a TCfgFileInfoMatrixOfTexts subclass whose constructor
 * supplies six texts. The captions and the dialog filter are translated on every call. The
 * extension and the relative folder are returned as they are. The table is indexed by the kind's
 * numeric value, so the fill order must match TQXConfigFileType. Lookups only succeed between
 * StartConfigFileTypesModule and StopConfigFileTypesModule.
 */
#include "configfiles/cfg_file_info_matrices.h"

#include <array>
#include <iterator>
#include <memory>

#include "util/exception.h"
#include "util/format.h"
#include "util/module_count.h"
#include "util/translate.h"

namespace corvela {
namespace {

// The six texts of one kind: three captions, the open-dialog filter with its parts split by "|",
// the extension with its dot, and the folder with its trailing backslash.
struct TKindTexts {
  std::u16string_view Caption, CaptionPlur, CaptionBoth, DlgFilter, FileExt, RelPath;
};

// Every descriptor differs from the others in its texts only.
class TCfgFileInfoMatrixOfTexts : public TCfgFileInfoMatrix {
 public:
  // Keeps views only; every subclass passes string literals, which have static storage, so the
  // views stay valid for the whole program.
  explicit TCfgFileInfoMatrixOfTexts(const TKindTexts& texts) : FTexts(texts) {}

  std::u16string Caption() const override { return Translated(FTexts.Caption); }
  std::u16string CaptionPlur() const override { return Translated(FTexts.CaptionPlur); }
  std::u16string CaptionBoth() const override { return Translated(FTexts.CaptionBoth); }
  std::u16string DlgFilter() const override { return Translated(FTexts.DlgFilter); }
  // Extension and folder are file-system names, so they are copied out without translation.
  std::u16string FileExt() const override { return std::u16string(FTexts.FileExt); }
  std::u16string RelPath() const override { return std::u16string(FTexts.RelPath); }

 private:
  // Message catalogues map the empty text to their header, not to itself.
  static std::u16string Translated(std::u16string_view text) { return text.empty() ? u"" : Translate(text); }

  TKindTexts FTexts;
};

// All six texts are empty, so every method returns an empty string without consulting the
// catalogue; this descriptor fills the cftUnknown slot.
class TCfgFileInfoMatrixNull final : public TCfgFileInfoMatrixOfTexts {
 public:
  TCfgFileInfoMatrixNull() : TCfgFileInfoMatrixOfTexts({}) {}
};

class TCfgFileInfoMatrixConn final : public TCfgFileInfoMatrixOfTexts {
 public:
  // Descriptor of cftConn; the subclasses below follow the same pattern, each with its own
  // extension and folder.
  TCfgFileInfoMatrixConn()
      : TCfgFileInfoMatrixOfTexts({u"Online Database", u"Online Databases", u"Online Database(s)",
                                   u"Online Database File|*.qxc|Any File|*.*", u".qxc", u"Connections\\"}) {}
};

class TCfgFileInfoMatrixFilter final : public TCfgFileInfoMatrixOfTexts {
 public:
  TCfgFileInfoMatrixFilter()
      : TCfgFileInfoMatrixOfTexts(
            {u"Filter", u"Filters", u"Filter(s)", u"Filter File|*.qxf|Any File|*.*", u".qxf", u"Filters\\"}) {}
};

class TCfgFileInfoMatrixStyle final : public TCfgFileInfoMatrixOfTexts {
 public:
  TCfgFileInfoMatrixStyle()
      : TCfgFileInfoMatrixOfTexts(
            {u"Style", u"Styles", u"Style(s)", u"Style File|*.qxs|Any File|*.*", u".qxs", u"Styles\\"}) {}
};

class TCfgFileInfoMatrixTheme final : public TCfgFileInfoMatrixOfTexts {
 public:
  TCfgFileInfoMatrixTheme()
      : TCfgFileInfoMatrixOfTexts(
            {u"Theme", u"Themes", u"Theme(s)", u"Theme File|*.qxm|Any File|*.*", u".qxm", u"Themes\\"}) {}
};

class TCfgFileInfoMatrixFTDB final : public TCfgFileInfoMatrixOfTexts {
 public:
  TCfgFileInfoMatrixFTDB()
      : TCfgFileInfoMatrixOfTexts({u"Fulltext Database", u"Fulltext Databases", u"Fulltext Database(s)",
                                   u"Fulltext Database File|*.qxu|Any File|*.*", u".qxu", u"FulltextDBs\\"}) {}
};

class TCfgFileInfoMatrixRecognizer final : public TCfgFileInfoMatrixOfTexts {
 public:
  TCfgFileInfoMatrixRecognizer()
      : TCfgFileInfoMatrixOfTexts({u"Recognizer", u"Recognizers", u"Recognizer(s)",
                                   u"Recognizer File|*.qxr|Any File|*.*", u".qxr", u"Recognizers\\"}) {}
};

using TMatrices = std::array<std::unique_ptr<const TCfgFileInfoMatrix>, std::size(kConfigFileTypes)>;

// Start's answer decides whether the table is filled, and Stop's whether it is emptied.
TModuleCount gModule;
// Filled before any other thread runs and emptied after they end, so reads
// need no lock.
TMatrices gMatrices;

}  // namespace

// Example: a kind cast from 9 gives index 9, which is past the seven slots, so the call raises
// "Unknown configuration file kind 9".
const TCfgFileInfoMatrix& CfgFileInfoMatrices(TQXConfigFileType kind) {
  const auto index = static_cast<size_t>(kind);
  if (index >= gMatrices.size())
    throw Exception(Format(Translate(u"Unknown configuration file kind %d"), {static_cast<int>(index)}));
  // Slots are null before StartConfigFileTypesModule and after StopConfigFileTypesModule.
  if (!gMatrices[index]) throw Exception(Translate(u"The configuration file kinds are not loaded"));
  return *gMatrices[index];
}

// The brace list assigns the array slots in turn, so position 0 gets the null descriptor for
// cftUnknown, and so on. Reordering either this list or the enumeration alone would hand out the
// wrong texts.
void StartConfigFileTypesModule() {
  if (!gModule.Start()) return;
  // In the order of TQXConfigFileType.
  gMatrices = {std::make_unique<TCfgFileInfoMatrixNull>(),      std::make_unique<TCfgFileInfoMatrixConn>(),
               std::make_unique<TCfgFileInfoMatrixFilter>(),    std::make_unique<TCfgFileInfoMatrixStyle>(),
               std::make_unique<TCfgFileInfoMatrixTheme>(),     std::make_unique<TCfgFileInfoMatrixFTDB>(),
               std::make_unique<TCfgFileInfoMatrixRecognizer>()};
}

// Assigning an empty array destroys every descriptor, so references returned earlier by
// CfgFileInfoMatrices must no longer be used.
void StopConfigFileTypesModule() {
  if (gModule.Stop()) gMatrices = {};
}

}  // namespace corvela

/*
 * Checks each kind's update folder with its trailing backslash, the lifetime of the kinds' table
 * under counted starts and stops, and that kind values outside the listed ones are refused.
 */
#include "configfiles/config_file_type.h"

#include <gtest/gtest.h>

#include "configfiles/cfg_file_info_matrices.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

using enum TQXConfigFileType;

// Starts the kinds' table for the scope of a test and stops it on the way out.
struct TStartedKinds {
  TStartedKinds() { StartConfigFileTypesModule(); }
  ~TStartedKinds() { StopConfigFileTypesModule(); }
};

TEST(ConfigFileTypes, UpdateFoldersKeepTheProtocolBackslash) {
  struct TCase {
    TQXConfigFileType Kind;
    const char* RelPath;
    const char* RelPathVolumes;
  };
  const TCase cases[] = {
      {cftUnknown, "Config\\", "Config.Volumes\\"},
      {cftConn, "Connections\\", "Connections.Volumes\\"},
      {cftFilter, "Filters\\", "Filters.Volumes\\"},
      {cftStyle, "Styles\\", "Styles.Volumes\\"},
      {cftTheme, "Themes\\", "Themes.Volumes\\"},
      {cftFulltextDB, "FulltextDBs\\", "FulltextDBs.Volumes\\"},
      {cftRecognizer, "Recognizers\\", "Recognizers.Volumes\\"},
  };
  TStartedKinds kinds;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.RelPath);
    // The backslash is kept as written, not turned into the local path separator.
    EXPECT_EQ(WideToUtf8(CfgFileTypeRelPath(c.Kind)), c.RelPath);
    EXPECT_EQ(WideToUtf8(CfgFileTypeRelPathVolumes(c.Kind)), c.RelPathVolumes);
  }
}

TEST(ConfigFileTypes, TableLivesFromTheFirstStartToTheLastStop) {
  // With no start yet, lookups that need the table throw, while the unknown kind's folder still
  // comes back.
  EXPECT_THROW(CfgFileInfoMatrices(cftStyle), Exception);
  EXPECT_THROW(CfgFileTypeRelPath(cftStyle), Exception);
  EXPECT_EQ(CfgFileTypeRelPath(cftUnknown), u"Config\\") << "needs no descriptor";

  StartConfigFileTypesModule();
  const TCfgFileInfoMatrix* style = &CfgFileInfoMatrices(cftStyle);
  StartConfigFileTypesModule();
  // The same address after a second start shows the table was not rebuilt.
  EXPECT_EQ(&CfgFileInfoMatrices(cftStyle), style) << "a second start keeps the table";
  StopConfigFileTypesModule();
  // After one of two stops the table still answers.
  EXPECT_EQ(CfgFileInfoMatrices(cftStyle).FileExt(), u".qxs");
  StopConfigFileTypesModule();
  EXPECT_THROW(CfgFileInfoMatrices(cftStyle), Exception);
}

TEST(ConfigFileTypes, ValueOutsideTheKindsIsRefused) {
  TStartedKinds kinds;
  // Both values are outside the listed kinds, and each lookup throws.
  for (const int value : {7, 255}) {
    const auto kind = static_cast<TQXConfigFileType>(value);
    EXPECT_THROW(CfgFileInfoMatrices(kind), Exception) << value;
    EXPECT_THROW(CfgFileTypeRelPathVolumes(kind), Exception) << value;
  }
}

}  // namespace
}  // namespace corvela

// qxdat run as a real process over real files.
#include <gtest/gtest.h>

#include "persistence/data_cipher.h"
#include "tests/test_support.h"
#include "updater/records/cfg_file_update.h"
#include "util/date_time.h"

namespace corvela {
namespace {

// Each test runs the qxdat binary from the build's bin folder against files in its own temporary
// folder.
class QxdatTest : public ::testing::Test {
 protected:
  test::TProcessResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv{(test::BinFolder() / "qxdat").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // `input` is given to the child as its standard input, which is where `encode` reads the text
    // it writes.
    return test::RunProcess(argv, {"XDG_DATA_HOME=" + (FDir.Path() / "data").string()}, input);
  }
  std::string Path(const std::string& name) const { return (FDir.Path() / name).string(); }
  test::TTempDir FDir;
};

// The encoded file must equal what the library's EncodeData makes of the same text. Decoding must
// then give back that text exactly, on standard output.
TEST_F(QxdatTest, EncodeThenDecodeRoundTrips) {
  const std::string xml = "<QXSys PropFormat=\"node\"><LangCode>en_US</LangCode></QXSys>\n";
  auto encoded = Run({"encode", Path("SysConfig.dat")}, xml);
  ASSERT_EQ(encoded.ExitCode, 0) << encoded.Err;
  EXPECT_EQ(test::ReadBytes(Path("SysConfig.dat")), EncodeData(xml));
  auto decoded = Run({"decode", Path("SysConfig.dat")});
  EXPECT_EQ(decoded.ExitCode, 0) << decoded.Err;
  EXPECT_EQ(decoded.Out, xml);
  EXPECT_EQ(decoded.Err, "");
}

TEST_F(QxdatTest, EmptyInputMakesAnEmptyFile) {
  // With no input at all, encode writes a file of zero bytes. Decoding that file succeeds and
  // prints nothing.
  ASSERT_EQ(Run({"encode", Path("e.dat")}).ExitCode, 0);
  EXPECT_EQ(test::ReadBytes(Path("e.dat")), "");
  auto decoded = Run({"decode", Path("e.dat")});
  EXPECT_EQ(decoded.ExitCode, 0);
  EXPECT_EQ(decoded.Out, "");
}

TEST_F(QxdatTest, DamagedFileFailsAndIsLeftUntouched) {
  // Zero-padded and with a backup beside it: decode neither repairs nor restores.
  const std::string damaged = EncodeData("<x/>") + std::string(16, '\0');
  test::WriteBytes(Path("UserConfig.dat"), damaged);
  test::WriteBytes(Path("UserConfig.dat.bak"), EncodeData("<backup/>"));
  auto result = Run({"decode", Path("UserConfig.dat")});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  // The damaged file must keep its exact bytes.
  EXPECT_EQ(test::ReadBytes(Path("UserConfig.dat")), damaged);
}

// Three update runs are saved with the library's own log writer, then shown by `qxdat log`.
TEST_F(QxdatTest, LogShowsDatedLinesOldestRunFirst) {
  TQXConfigCfgFileUpdateLogsWrapper logs(u"");
  const auto addRun = [&logs](const std::vector<std::pair<platform::TLocalTime, std::u16string>>& lines) {
    TQXConfigCfgFileUpdateLog& run = logs.Add();
    for (const auto& [time, message] : lines) {
      TQXConfigCfgFileUpdateLogEntry& line = run.Entries().Add();
      // The second line's 999 milliseconds are expected as 09:07:02. Times are shown to the
      // second, and the milliseconds are dropped rather than rounded up.
      line.DateTime = EncodeDateTime(time);
      line.Message = message;
    }
  };
  addRun({{{2024, 3, 5, 9, 7, 1, 0}, u"Info file downloaded"},
          {{2024, 3, 5, 9, 7, 2, 999}, u"2 updated config files found, latest revision: 7"}});
  // In the expected output, this empty run prints nothing. Only one blank line separates the first
  // and third runs.
  addRun({});  // a run that logged nothing
  // The ü is expected on standard output as the UTF-8 bytes C3 BC.
  addRun({{{2025, 12, 31, 23, 59, 59, 0}, u"M\u00fcller & Co.qxs downloaded"}});
  logs.SaveToFile(FDir.File("CFUpdateDlLogs.dat"));
  // SaveSuccess is checked only after SaveToFile.
  ASSERT_TRUE(logs.SaveSuccess());

  auto result = Run({"log", Path("CFUpdateDlLogs.dat")});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out,
            "2024-03-05 09:07:01  Info file downloaded\n"
            "2024-03-05 09:07:02  2 updated config files found, latest revision: 7\n"
            "\n"
            "2025-12-31 23:59:59  M\xc3\xbcller & Co.qxs downloaded\n");
  EXPECT_EQ(result.Err, "");
}

// A well-formed configuration file, an enciphered empty file, plain text that was never
// enciphered, and a missing path must each fail with exit 1. Each must give a one-line message.
TEST_F(QxdatTest, LogRefusesOtherFiles) {
  test::WriteBytes(Path("SysConfig.dat"), EncodeData("<QXSys PropFormat=\"node\"/>\n"));
  test::WriteBytes(Path("empty.dat"), EncodeData(""));
  test::WriteBytes(Path("damaged.dat"), "not enciphered");
  for (const char* name : {"SysConfig.dat", "empty.dat", "damaged.dat", "missing.dat"}) {
    SCOPED_TRACE(name);
    auto result = Run({"log", Path(name)});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  }
}

// File errors end with exit code 1 and usage errors with 2. Either way, standard error holds
// exactly one line.
TEST_F(QxdatTest, ErrorsGiveOneLineAndExitCodes) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"decode", Path("missing.dat")}, 1},
      {{"decode", Path("")}, 1},
      {{"encode", Path("no/folder/x.dat")}, 1},
      {{}, 2},
      {{"decode"}, 2},
      {{"frobnicate", "x"}, 2},
      {{"log"}, 2},
      {{"log", "a", "b"}, 2},
  };
  for (const auto& c : cases) {
    // Cases are traced by their first argument, or "(none)" for a run with no arguments.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    auto result = Run(c.args);
    EXPECT_EQ(result.ExitCode, c.exitCode);
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  }
}

}  // namespace
}  // namespace corvela

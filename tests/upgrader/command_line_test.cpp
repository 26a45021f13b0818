#include "upgrader/command_line.h"

#include <gtest/gtest.h>

#include "upgrader/argument_split.h"

namespace corvela::upgrader {
namespace {

struct TCommandLineCase {
  const char* Label;
  std::vector<std::u16string> Arguments;
  std::u16string StartProgram;
  std::u16string StartArguments;
  bool RestartTwice;
};

void PrintTo(const TCommandLineCase& sample, std::ostream* out) { *out << sample.Label; }

class UpgraderCommandLineReading : public ::testing::TestWithParam<TCommandLineCase> {};

TEST_P(UpgraderCommandLineReading, GivesProgramArgumentsAndFlag) {
  const TCommandLineCase& sample = GetParam();
  const std::optional<TUpgradeValues> values = ReadCommandLine(sample.Arguments);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->StartProgram, sample.StartProgram);
  EXPECT_EQ(values->StartArguments, sample.StartArguments);
  EXPECT_EQ(values->RestartTwice, sample.RestartTwice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgraderCommandLineReading,
    ::testing::Values(
        TCommandLineCase{"PathOnly", {u"/opt/corvela/corvela.exe"}, u"/opt/corvela/corvela.exe", u"", false},
        // Without "+" the flag test can only look at the path's last character.
        TCommandLineCase{"PathOnlyEndingInOne", {u"/opt/corvela/app1"}, u"/opt/corvela/app1", u"", true},
        TCommandLineCase{"SpacedPathInPieces",
                         {u"/opt/My", u"Apps/Corvela", u"Beta/corvela.exe", u"+", u"-a", u"b", u"0"},
                         u"/opt/My Apps/Corvela Beta/corvela.exe",
                         u" -a b ",
                         false},
        TCommandLineCase{"FlagOne", {u"/opt/c/corvela.exe", u"+", u"-a", u"1"}, u"/opt/c/corvela.exe", u" -a ", true},
        TCommandLineCase{"AnyLastCharacterIsTheFlag",
                         {u"/opt/c/corvela.exe", u"+", u"-a", u"-b"},
                         u"/opt/c/corvela.exe",
                         u" -a -",
                         false},
        TCommandLineCase{"PlusJoinedToArgument", {u"/opt/c/corvela.exe", u"+-a", u"1"}, u"/opt/c/corvela.exe", u"-a ",
                         true},
        TCommandLineCase{"PlusWithoutArguments", {u"/opt/c/corvela.exe", u"+"}, u"/opt/c/corvela.exe", u"", false},
        TCommandLineCase{"PlusAndFlagOnly", {u"/opt/c/corvela.exe", u"+", u"1"}, u"/opt/c/corvela.exe", u" ", true},
        TCommandLineCase{"BlanksBeforePlusAreNotPartOfThePath",
                         {u"/opt/c/corvela.exe  ", u"+", u"x", u"0"},
                         u"/opt/c/corvela.exe",
                         u" x ",
                         false}),
    [](const ::testing::TestParamInfo<TCommandLineCase>& info) { return info.param.Label; });

TEST(UpgraderCommandLine, NothingToStartWithoutArgumentsOrWithBlankOnes) {
  EXPECT_FALSE(ReadCommandLine({}));
  EXPECT_FALSE(ReadCommandLine({u""}));
  EXPECT_FALSE(ReadCommandLine({u" ", u""}));
  EXPECT_FALSE(ReadCommandLine({u"", u"+", u"-a", u"0"}));
}

struct TSplitCase {
  const char* Label;
  std::u16string Text;
  std::vector<std::u16string> Arguments;
};

void PrintTo(const TSplitCase& sample, std::ostream* out) { *out << sample.Label; }

class UpgraderArgumentSplitting : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(UpgraderArgumentSplitting, SplitsAtBlanksOutsideQuotes) {
  EXPECT_EQ(SplitArguments(GetParam().Text), GetParam().Arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgraderArgumentSplitting,
    ::testing::Values(TSplitCase{"Empty", u"", {}}, TSplitCase{"BlanksOnly", u"  \t ", {}},
                      TSplitCase{"SurroundingBlanks", u" -a  b\t", {u"-a", u"b"}},
                      TSplitCase{"QuotedBlanks", u" \"my library.qxl\" -x", {u"my library.qxl", u"-x"}},
                      TSplitCase{"QuotesInsideArgument", u"--file=\"a b\"c", {u"--file=a bc"}},
                      TSplitCase{"EmptyQuotes", u"a \"\" b", {u"a", u"", u"b"}},
                      TSplitCase{"UnclosedQuote", u"a \"b c ", {u"a", u"b c "}}),
    [](const ::testing::TestParamInfo<TSplitCase>& info) { return info.param.Label; });

}  // namespace
}  // namespace corvela::upgrader

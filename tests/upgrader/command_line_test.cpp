/*
 * Tests how the upgrader reads its own command line. ReadCommandLine joins the leading pieces with
 * blanks into the program path, takes what follows a lone "+" as the start arguments, and reads a
 * final single-character piece as the RestartTwice flag. SplitArguments later breaks such argument
 * text at blanks outside quotes. Both parameterised suites print and name each case by its label,
 * so a failure points to the case.
 */
#include "upgrader/command_line.h"

#include <gtest/gtest.h>

#include "upgrader/argument_split.h"

namespace corvela::upgrader {
namespace {

// One expected reading: the pieces as the process receives them, the program path rebuilt from
// them, the text after the "+", and the flag.
struct TCommandLineCase {
  const char* Label;
  std::vector<std::u16string> Arguments;
  std::u16string StartProgram;
  std::u16string StartArguments;
  bool RestartTwice;
};

// Lets gtest print a case by its label instead of dumping its bytes.
void PrintTo(const TCommandLineCase& sample, std::ostream* out) { *out << sample.Label; }

class UpgraderCommandLineReading : public ::testing::TestWithParam<TCommandLineCase> {};

TEST_P(UpgraderCommandLineReading, GivesProgramArgumentsAndFlag) {
  const TCommandLineCase& sample = GetParam();
  // An empty result means there is nothing to start; every case here must give one.
  const std::optional<TUpgradeValues> values = ReadCommandLine(sample.Arguments);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->StartProgram, sample.StartProgram);
  // The arguments stay one text here, joined with single blanks and quotes included; splitting
  // them is left to SplitArguments.
  EXPECT_EQ(values->StartArguments, sample.StartArguments);
  EXPECT_EQ(values->RestartTwice, sample.RestartTwice);
}

// "+" separates only as a whole argument, and the flag is the last argument
// when it is a single character after the program path.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgraderCommandLineReading,
    ::testing::Values(
        TCommandLineCase{"PathOnly", {u"/opt/corvela/corvela.exe"}, u"/opt/corvela/corvela.exe", u"", false},
        TCommandLineCase{"PathAndFlag", {u"/opt/c/corvela.exe", u"0"}, u"/opt/c/corvela.exe", u"", false},
        TCommandLineCase{"PathAndFlagOne", {u"/opt/c/corvela.exe", u"1"}, u"/opt/c/corvela.exe", u"", true},
        TCommandLineCase{"PathEndingInOne", {u"/opt/corvela/app1"}, u"/opt/corvela/app1", u"", false},
        TCommandLineCase{"PathEndingInOneAndFlag", {u"/opt/corvela/app1", u"0"}, u"/opt/corvela/app1", u"", false},
        TCommandLineCase{"LoneSingleCharacterIsThePath", {u"1"}, u"1", u"", false},
        TCommandLineCase{"PlusInsideFolderName",
                         {u"/opt/C++", u"Tools/corvela.exe", u"1"},
                         u"/opt/C++ Tools/corvela.exe",
                         u"",
                         true},
        TCommandLineCase{"PlusJoinedToArgumentIsNoSeparator",
                         {u"/opt/c/corvela.exe", u"+-a", u"0"},
                         u"/opt/c/corvela.exe +-a",
                         u"",
                         false},
        TCommandLineCase{"SpacedPathInPieces",
                         {u"/opt/My", u"Apps/Corvela", u"Beta/corvela.exe", u"0"},
                         u"/opt/My Apps/Corvela Beta/corvela.exe",
                         u"",
                         false},
        TCommandLineCase{"SpacedPathInPiecesWithArguments",
                         {u"/opt/My", u"Apps/corvela.exe", u"+", u"-a", u"b", u"1"},
                         u"/opt/My Apps/corvela.exe",
                         u"-a b",
                         true},
        TCommandLineCase{"ArgumentsWithoutFlag",
                         {u"/opt/c/corvela.exe", u"+", u"-a", u"-b"},
                         u"/opt/c/corvela.exe",
                         u"-a -b",
                         false},
        TCommandLineCase{"QuotedArgumentAndLaterPlusArePassedOn",
                         {u"/opt/c/corvela.exe", u"+", u"\"my library.qxl\"", u"+", u"0"},
                         u"/opt/c/corvela.exe",
                         u"\"my library.qxl\" +",
                         false},
        TCommandLineCase{"PlusWithoutArguments", {u"/opt/c/corvela.exe", u"+"}, u"/opt/c/corvela.exe", u"", false},
        TCommandLineCase{"PlusAndFlagOnly", {u"/opt/c/corvela.exe", u"+", u"1"}, u"/opt/c/corvela.exe", u"", true},
        TCommandLineCase{"BlanksBeforePlusAreNotPartOfThePath",
                         {u"/opt/c/corvela.exe  ", u"+", u"x", u"0"},
                         u"/opt/c/corvela.exe",
                         u"x",
                         false}),
    [](const ::testing::TestParamInfo<TCommandLineCase>& info) { return info.param.Label; });

TEST(UpgraderCommandLine, NothingToStartWithoutArgumentsOrWithBlankOnes) {
  EXPECT_FALSE(ReadCommandLine({}));
  EXPECT_FALSE(ReadCommandLine({u""}));
  EXPECT_FALSE(ReadCommandLine({u" ", u""}));
  // An empty first piece, or a "+" where the path should be, leaves no program, so no values are
  // returned.
  EXPECT_FALSE(ReadCommandLine({u"", u"+", u"-a", u"0"}));
  EXPECT_FALSE(ReadCommandLine({u"+", u"-a", u"0"}));
}

// A text to split and the pieces expected from it.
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

// Quotes only group blanks and then vanish, joining with the text around them: "--file=\"a b\"c"
// gives "--file=a bc". Empty quotes still give an empty piece, and an unclosed quote runs to the
// end with its blanks kept.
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

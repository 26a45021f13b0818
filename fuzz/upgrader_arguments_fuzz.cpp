// QXUpgrader's command line: the text of the arguments passed on, split into
// separate arguments, and the reading of the program's own arguments.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "upgrader/argument_split.h"
#include "upgrader/command_line.h"
#include "upgrader/wide_text.h"

namespace corvela::upgrader {
namespace {

// Each argument quoted, blanks between: the text that splits back into them.
std::u16string Quoted(const std::vector<std::u16string>& arguments) {
  std::u16string text;
  for (const std::u16string& argument : arguments) {
    if (!text.empty()) text += u' ';
    text += u'"' + argument + u'"';
  }
  return text;
}

void CheckSplit(std::u16string_view text) {
  const std::vector<std::u16string> arguments = SplitArguments(text);
  for (const std::u16string& argument : arguments) FUZZ_CHECK(argument.find(u'"') == std::u16string::npos);
  FUZZ_CHECK(SplitArguments(Quoted(arguments)) == arguments);
  // Without quotes, blanks only separate.
  if (text.find(u'"') == std::u16string_view::npos)
    for (const std::u16string& argument : arguments)
      FUZZ_CHECK(!argument.empty() && argument.find_first_of(u" \t") == std::u16string::npos);
}

void CheckCommandLine(const std::vector<std::u16string>& arguments) {
  const std::optional<TUpgradeValues> values = ReadCommandLine(arguments);
  if (!values) return;
  FUZZ_CHECK(!values->StartProgram.empty() && values->StartProgram.back() != u' ');
  const bool hasMark = std::find(arguments.begin(), arguments.end(), u"+") != arguments.end();
  if (!hasMark) FUZZ_CHECK(values->StartArguments.empty());
}

}  // namespace
}  // namespace corvela::upgrader

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela::upgrader;
  const std::string_view bytes = corvela::fuzz::Bytes(data, size);
  const std::u16string text = ToWide(bytes);
  // Any bytes, also those of no valid UTF-8, come back unchanged.
  FUZZ_CHECK(ToBytes(text) == bytes);
  CheckSplit(text);
  CheckCommandLine(SplitArguments(text));
  return 0;
}

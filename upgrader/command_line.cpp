#include "upgrader/command_line.h"

namespace corvela::upgrader {

namespace {

std::u16string TrimTrailingBlanks(std::u16string text) {
  text.erase(text.find_last_not_of(u' ') + 1);
  return text;
}

}  // namespace

std::optional<TUpgradeValues> ReadCommandLine(const std::vector<std::u16string>& arguments) {
  // The caller passes the program path unquoted, so a path with spaces
  // arrives in pieces; joining with a blank after each brings it back.
  std::u16string joined;
  for (const std::u16string& argument : arguments) joined += argument + u' ';

  TUpgradeValues values;
  values.RestartTwice = joined.size() >= 2 && joined[joined.size() - 2] == u'1';
  const std::size_t plus = joined.find(u'+');
  if (plus == std::u16string::npos) {
    values.StartProgram = joined;
  } else {
    values.StartProgram = joined.substr(0, plus);
    // The flag character and the final blank are not arguments.
    const std::size_t first = plus + 1;
    const std::size_t end = joined.size() - 2;
    if (end > first) values.StartArguments = joined.substr(first, end - first);
  }
  // The path keeps the joining blank; file lookups on the original platform
  // ignore trailing blanks, and here they would name another file.
  values.StartProgram = TrimTrailingBlanks(values.StartProgram);
  if (values.StartProgram.empty()) return std::nullopt;
  return values;
}

}  // namespace corvela::upgrader

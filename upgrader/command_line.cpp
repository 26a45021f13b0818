#include "upgrader/command_line.h"

#include <algorithm>
#include <span>

namespace corvela::upgrader {

namespace {

constexpr std::u16string_view kArgumentsMark = u"+";

using TWords = std::span<const std::u16string>;

// The caller passes the program path unquoted, so a path with spaces arrives
// in pieces; joining them with single blanks brings it back.
std::u16string JoinWithBlanks(TWords words) {
  std::u16string joined;
  for (const std::u16string& word : words) {
    if (&word != &words.front()) joined += u' ';
    joined += word;
  }
  return joined;
}

std::u16string TrimTrailingBlanks(std::u16string text) {
  text.erase(text.find_last_not_of(u' ') + 1);
  return text;
}

}  // namespace

std::optional<TUpgradeValues> ReadCommandLine(const std::vector<std::u16string>& arguments) {
  TWords words(arguments);
  const auto mark = static_cast<std::size_t>(std::ranges::find(words, kArgumentsMark) - words.begin());
  TUpgradeValues values;
  // The flag follows the program path, or the "+" and what comes after it;
  // it is never the path itself nor that "+".
  if (words.size() >= 2 && mark != words.size() - 1 && words.back().size() == 1) {
    values.RestartTwice = words.back() == u"1";
    words = words.first(words.size() - 1);
  }
  const TWords path = words.first(std::min(mark, words.size()));
  values.StartProgram = TrimTrailingBlanks(JoinWithBlanks(path));
  if (path.size() < words.size()) values.StartArguments = JoinWithBlanks(words.subspan(path.size() + 1));
  if (values.StartProgram.empty()) return std::nullopt;
  return values;
}

}  // namespace corvela::upgrader

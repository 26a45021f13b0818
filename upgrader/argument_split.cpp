/*
 * Walks the text once, adding characters to the current argument and ending it at each unquoted
 * blank; quotes only switch grouping on and off.
 */
#include "upgrader/argument_split.h"

#include <utility>

namespace corvela::upgrader {

std::vector<std::u16string> SplitArguments(std::u16string_view text) {
  std::vector<std::u16string> arguments;
  std::u16string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char16_t c : text) {
    if (c == u'"') {
      quoted = !quoted;
      // Marked as begun so that a lone pair of quotes still yields an empty argument.
      inArgument = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace corvela::upgrader

// Splitting of an argument text into the separate arguments of a started
// program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvela::upgrader {

// Blanks (space, tab) separate arguments; double quotes group blanks into one
// argument and are dropped. A pair of quotes alone gives an empty argument; an
// unclosed quote groups to the end.
std::vector<std::u16string> SplitArguments(std::u16string_view text);

}  // namespace corvela::upgrader

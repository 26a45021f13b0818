// qxdat: an administrator's tool for the product's data files.
//
//   qxdat decode FILE   plain bytes of FILE to standard output
//   qxdat encode FILE   standard input enciphered into FILE
//   qxdat folders       the data folders this installation uses
//   qxdat log FILE      the update log as dated lines, oldest run first
//   qxdat apply         installs the files a finished update run staged
//   qxdat list KIND     the installed and the user's files of a kind
//                       ("Styles"), as the application lists them
//   qxdat metadata      the templates of each item kind with their fields
//   qxdat metadata save rewrites the system metadata file in its shipped
//                       form and the user file as the user's differences
//
// Exit codes: 0 done, 1 failed (one message on standard error), 2 usage.
#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>

#include "tools/qxdat/commands.h"
#include "util/unicode.h"

namespace corvela::qxdat {
namespace {

struct TCommand {
  // One word, or several that the command line must begin with.
  std::string_view Name;
  std::string_view Operands;
  size_t OperandCount;
  int (*Run)(const TArgs& args);
};

constexpr TCommand kCommands[] = {
    {"decode", "FILE", 1, Decode}, {"encode", "FILE", 1, Encode}, {"folders", "", 0, Folders},
    {"log", "FILE", 1, Log},       {"apply", "", 0, Apply},    {"list", "KIND", 1, List},
    {"metadata", "", 0, Metadata}, {"metadata save", "", 0, MetadataSave},
};

// The words after a command's name; nothing when the command line does not
// begin with that name.
std::optional<TArgs> OperandsOf(std::string_view name, const TArgs& words) {
  size_t used = 0;
  for (size_t start = 0; start <= name.size(); ++used) {
    const size_t end = std::min(name.find(' ', start), name.size());
    if (used == words.size() || words[used] != name.substr(start, end - start)) return std::nullopt;
    start = end + 1;
  }
  return TArgs(words.begin() + static_cast<ptrdiff_t>(used), words.end());
}

}  // namespace

int Usage() {
  std::cerr << "usage:";
  const char* separator = " ";
  for (const TCommand& command : kCommands) {
    std::cerr << separator << "qxdat " << command.Name << (command.Operands.empty() ? "" : " ") << command.Operands;
    separator = " | ";
  }
  std::cerr << '\n';
  return 2;
}

std::string Quoted(std::u16string_view text) {
  std::string quoted(1, '"');
  quoted.append(WideToNative(text)).push_back('"');
  return quoted;
}

int Fail(const std::string& message) {
  std::cerr << "qxdat: " << message << '\n';
  return 1;
}

int Flushed() {
  std::cout.flush();
  return std::cout ? 0 : Fail("cannot write to standard output");
}

}  // namespace corvela::qxdat

int main(int argc, char** argv) {
  using namespace corvela::qxdat;
  std::ios::sync_with_stdio(false);
  const TArgs words(argv + 1, argv + argc);
  for (const TCommand& command : kCommands) {
    const std::optional<TArgs> args = OperandsOf(command.Name, words);
    if (!args || args->size() != command.OperandCount) continue;
    try {
      return command.Run(*args);
    } catch (const std::exception& error) {
      return Fail(error.what());
    }
  }
  return Usage();
}

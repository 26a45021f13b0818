// qxdat: an administrator's tool for the product's data files.
//
//   qxdat decode FILE   plain bytes of FILE to standard output
//   qxdat encode FILE   standard input enciphered into FILE
//   qxdat folders       the data folders this installation uses
//   qxdat log FILE      the update log as dated lines, oldest run first
//   qxdat apply         installs the files a finished update run staged
//   qxdat list KIND     the installed and the user's files of a kind
//                       ("Styles"), as the application lists them
//
// Exit codes: 0 done, 1 failed (one message on standard error), 2 usage.
#include <iostream>
#include <string_view>

#include "tools/qxdat/commands.h"

namespace corvela::qxdat {
namespace {

struct TCommand {
  std::string_view Name;
  std::string_view Operands;
  size_t OperandCount;
  int (*Run)(const TArgs& args);
};

constexpr TCommand kCommands[] = {
    {"decode", "FILE", 1, Decode}, {"encode", "FILE", 1, Encode}, {"folders", "", 0, Folders},
    {"log", "FILE", 1, Log},       {"apply", "", 0, Apply},     {"list", "KIND", 1, List},
};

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
  if (argc < 2) return Usage();
  const TArgs args(argv + 2, argv + argc);
  for (const TCommand& command : kCommands) {
    if (command.Name != argv[1]) continue;
    if (args.size() != command.OperandCount) break;
    try {
      return command.Run(args);
    } catch (const std::exception& error) {
      return Fail(error.what());
    }
  }
  return Usage();
}

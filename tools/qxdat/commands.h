// The commands of qxdat, each one a function of its arguments (the words
// after the command's own) that returns the exit code: 0 done, 1 failed with
// one message on standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvela::qxdat {

using TArgs = std::vector<std::string>;

// The usage text on standard error; returns exit code 2.
int Usage();
// The text in double quotes, for messages and listings.
std::string Quoted(std::u16string_view text);
// Writes "qxdat: MESSAGE" to standard error; returns exit code 1.
int Fail(const std::string& message);
// Exit code 0 once standard output took everything, else 1.
int Flushed();

int Decode(const TArgs& args);
int Encode(const TArgs& args);
int Folders(const TArgs& args);
int Log(const TArgs& args);
int Apply(const TArgs& args);
int List(const TArgs& args);
int Metadata(const TArgs& args);
int MetadataSave(const TArgs& args);

}  // namespace corvela::qxdat

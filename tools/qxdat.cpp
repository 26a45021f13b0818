// qxdat: reads and writes the product's enciphered data files by hand.
//
//   qxdat decode FILE   plain bytes of FILE to standard output
//   qxdat encode FILE   standard input enciphered into FILE
//   qxdat folders       the data folders this installation uses
//
// Decoding never repairs or restores: an administrator's look at a damaged
// file must leave it as it is.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "persistence/data_cipher.h"
#include "persistence/data_folders.h"
#include "persistence/storage.h"
#include "platform/files.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

int Fail(const std::string& message) {
  std::cerr << "qxdat: " << message << '\n';
  return 1;
}

int Decode(const std::u16string& path) {
  std::string stored;
  if (!ReadDataFile(path, stored, false))
    return Fail("cannot read \"" + WideToNative(path) + "\": " + WideToNative(platform::LastErrorText()));
  const auto plain = DecodeData(stored);
  if (!plain) return Fail("\"" + WideToNative(path) + "\" cannot be deciphered");
  std::cout.write(plain->data(), static_cast<std::streamsize>(plain->size()));
  std::cout.flush();
  return std::cout ? 0 : Fail("cannot write to standard output");
}

int Encode(const std::u16string& path) {
  std::string plain(std::istreambuf_iterator<char>(std::cin), {});
  if (std::cin.bad()) return Fail("cannot read standard input");
  if (!WriteDataFile(path, plain, true))
    return Fail("cannot write \"" + WideToNative(path) + "\": " + WideToNative(platform::LastErrorText()));
  return 0;
}

int Folders() {
  const std::pair<const char*, std::u16string> rows[] = {
      {"program file", GetProgramFileName()},
      {"portable", IsPortableInstall() ? u"yes" : u"no"},
      {"user data", GetUserDataFolder()},
      {"documents", GetUserDocumentsFolder()},
      {"config", GetConfigFolder()},
      {"temp", platform::TempFolderPath()},
  };
  for (const auto& [name, value] : rows) std::cout << name << ": " << WideToNative(value) << '\n';
  return 0;
}

int Usage() {
  std::cerr << "usage: qxdat decode FILE | qxdat encode FILE | qxdat folders\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "decode" && argc == 3) return Decode(NativeToWide(argv[2]));
    if (command == "encode" && argc == 3) return Encode(NativeToWide(argv[2]));
    if (command == "folders" && argc == 2) return Folders();
    return Usage();
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}

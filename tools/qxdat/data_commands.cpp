// Reading and writing the enciphered data files by hand. Decoding never
// repairs or restores: an administrator's look at a damaged file must leave
// it as it is.
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "persistence/data_cipher.h"
#include "persistence/data_folders.h"
#include "persistence/storage.h"
#include "persistence/xml_persist.h"
#include "platform/files.h"
#include "tools/qxdat/commands.h"
#include "updater/records/cfg_file_update.h"
#include "util/date_time.h"
#include "util/format.h"
#include "util/unicode.h"

namespace corvela::qxdat {
namespace {

// The deciphered content; nothing, after the message, when there is none.
std::optional<std::string> Deciphered(const std::u16string& path) {
  // On failure, the message has already been written by Fail, so callers return 1 without writing
  // a second one.
  std::string stored;
  if (!ReadDataFile(path, stored, false)) {
    Fail("cannot read " + Quoted(path) + ": " + WideToNative(platform::LastErrorText()));
    return std::nullopt;
  }
  // When deciphering fails, the message goes out and the empty optional is still returned to the
  // caller.
  auto plain = DecodeData(stored);
  if (!plain) Fail(Quoted(path) + " cannot be deciphered");
  return plain;
}

std::string DateText(TDateTime value) {
  // The %.4d and %.2d precisions zero-pad each part, so a month of 3 prints as "03".
  const platform::TLocalTime t = DecodeDateTime(value);
  return WideToNative(Format(u"%.4d-%.2d-%.2d %.2d:%.2d:%.2d", {t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}));
}

}  // namespace

int Decode(const TArgs& args) {
  const auto plain = Deciphered(NativeToWide(args[0]));
  if (!plain) return 1;
  // Writes by size rather than as a C string, so zero bytes inside the content reach standard
  // output as well.
  std::cout.write(plain->data(), static_cast<std::streamsize>(plain->size()));
  return Flushed();
}

int Encode(const TArgs& args) {
  const std::u16string path = NativeToWide(args[0]);
  // Reads standard input to its end. The end of input sets eof and fail, so only bad() signals a
  // real read error.
  std::string plain(std::istreambuf_iterator<char>(std::cin), {});
  if (std::cin.bad()) return Fail("cannot read standard input");
  if (!WriteDataFile(path, plain, true))
    return Fail("cannot write " + Quoted(NativeToWide(args[0])) + ": " + WideToNative(platform::LastErrorText()));
  // Returns 0 directly, since nothing was written to standard output that would need flushing.
  return 0;
}

int Folders(const TArgs&) {
  const std::pair<const char*, std::u16string> rows[] = {
      {"program file", GetProgramFileName()}, {"portable", IsPortableInstall() ? u"yes" : u"no"},
      {"user data", GetUserDataFolder()},     {"documents", GetUserDocumentsFolder()},
      {"config", GetConfigFolder()},          {"temp", platform::TempFolderPath()},
  };
  for (const auto& [name, value] : rows) std::cout << name << ": " << WideToNative(value) << '\n';
  return Flushed();
}

// Runs without lines are left out, so that blank lines only part runs.
int Log(const TArgs& args) {
  const auto plain = Deciphered(NativeToWide(args[0]));
  if (!plain) return 1;
  // The plain content is converted from UTF-8 before parsing, and it must have the wrapper's root
  // element or the file is refused.
  TQXConfigCfgFileUpdateLogsWrapper logs(u"");
  if (!ReadObjectXml(logs, Utf8ToWide(*plain), logs.GetRootName()))
    return Fail(Quoted(NativeToWide(args[0])) + " is not an update log");
  // The separator stays empty until the first run that has lines. Runs of 2, 0 and 1 lines print
  // two lines, one blank line, then one line.
  const char* separator = "";
  for (int run = 0; run < logs.Count(); ++run) {
    TQXConfigCfgFileUpdateLogEntries& lines = logs.Items(run).Entries();
    if (lines.Count() == 0) continue;
    std::cout << separator;
    separator = "\n";
    for (int i = 0; i < lines.Count(); ++i)
      std::cout << DateText(lines.ItemAt(i).DateTime) << "  " << WideToNative(lines.ItemAt(i).Message) << '\n';
  }
  return Flushed();
}

}  // namespace corvela::qxdat

// qxdat: reads and writes the product's enciphered data files by hand.
//
//   qxdat decode FILE   plain bytes of FILE to standard output
//   qxdat encode FILE   standard input enciphered into FILE
//   qxdat folders       the data folders this installation uses
//   qxdat log FILE      the update log as dated lines, oldest run first
//   qxdat apply         installs the files a finished update run staged
//
// Decoding never repairs or restores: an administrator's look at a damaged
// file must leave it as it is.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "configfiles/cfg_file_info_matrices.h"
#include "persistence/data_cipher.h"
#include "persistence/data_folders.h"
#include "persistence/persistence_module.h"
#include "persistence/storage.h"
#include "persistence/xml_persist.h"
#include "platform/files.h"
#include "updater/records/cfg_file_update.h"
#include "updater/records/staging_root.h"
#include "updater/staged_apply.h"
#include "updater/update_lock.h"
#include "util/date_time.h"
#include "util/format.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

int Fail(const std::string& message) {
  std::cerr << "qxdat: " << message << '\n';
  return 1;
}

// The deciphered content; nothing, after the message, when there is none.
std::optional<std::string> Deciphered(const std::u16string& path) {
  std::string stored;
  if (!ReadDataFile(path, stored, false)) {
    Fail("cannot read \"" + WideToNative(path) + "\": " + WideToNative(platform::LastErrorText()));
    return std::nullopt;
  }
  auto plain = DecodeData(stored);
  if (!plain) Fail("\"" + WideToNative(path) + "\" cannot be deciphered");
  return plain;
}

int Decode(const std::u16string& path) {
  const auto plain = Deciphered(path);
  if (!plain) return 1;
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
      {"program file", GetProgramFileName()}, {"portable", IsPortableInstall() ? u"yes" : u"no"},
      {"user data", GetUserDataFolder()},     {"documents", GetUserDocumentsFolder()},
      {"config", GetConfigFolder()},          {"temp", platform::TempFolderPath()},
  };
  for (const auto& [name, value] : rows) std::cout << name << ": " << WideToNative(value) << '\n';
  return 0;
}

std::string DateText(TDateTime value) {
  const platform::TLocalTime t = DecodeDateTime(value);
  return WideToNative(Format(u"%.4d-%.2d-%.2d %.2d:%.2d:%.2d", {t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}));
}

// Runs without lines are left out, so that blank lines only part runs.
int Log(const std::u16string& path) {
  const auto plain = Deciphered(path);
  if (!plain) return 1;
  TQXConfigCfgFileUpdateLogsWrapper logs(u"");
  if (!ReadObjectXml(logs, Utf8ToWide(*plain), logs.GetRootName()))
    return Fail("\"" + WideToNative(path) + "\" is not an update log");
  const char* separator = "";
  for (int run = 0; run < logs.Count(); ++run) {
    TQXConfigCfgFileUpdateLogEntries& lines = logs.Items(run).Entries();
    if (lines.Count() == 0) continue;
    std::cout << separator;
    separator = "\n";
    for (int i = 0; i < lines.Count(); ++i)
      std::cout << DateText(lines.ItemAt(i).DateTime) << "  " << WideToNative(lines.ItemAt(i).Message) << '\n';
  }
  std::cout.flush();
  return std::cout ? 0 : Fail("cannot write to standard output");
}

// The modules an apply uses, in the program's order.
class TApplyModules {
 public:
  TApplyModules() {
    StartPersistenceModule();
    StartStagingRootModule();
    StartConfigFileTypesModule();
  }
  ~TApplyModules() {
    StopConfigFileTypesModule();
    StopStagingRootModule();
    StopPersistenceModule();
  }
  TApplyModules(const TApplyModules&) = delete;
  TApplyModules& operator=(const TApplyModules&) = delete;
};

int Apply() {
  const TApplyModules modules;
  const TUpdateLock lock;
  TQXConfigCfgFileUpdate state(u"");
  state.Load();
  ApplyStagedFiles(state, [](TAppliedChange change, const std::u16string& relativeFile) {
    std::cout << (change == TAppliedChange::acInstalled ? "installed\t" : "removed\t") << WideToNative(relativeFile)
              << '\n';
  });
  std::cout.flush();
  return std::cout ? 0 : Fail("cannot write to standard output");
}

int Usage() {
  std::cerr << "usage: qxdat decode FILE | qxdat encode FILE | qxdat folders | qxdat log FILE | qxdat apply\n";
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
    if (command == "log" && argc == 3) return Log(NativeToWide(argv[2]));
    if (command == "apply" && argc == 2) return Apply();
    return Usage();
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}

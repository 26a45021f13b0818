/*
 * Turns the command-line arguments into one run held under a TUpdateLock. The endpoint is settled
 * first, from the last "UpdateURL=" argument or else from the system settings. A failure there is
 * written to the update log and ends the run with 1. Then a valid "lastrev=" argument is recorded
 * in the system settings and the update state; without one, the update runs with the user's proxy,
 * language, volume code and build number. An Exception that reaches the entry point prints its
 * message and also gives 1.
 */
#include "updater/entry.h"

#include <charconv>
#include <iostream>
#include <optional>

#include "persistence/data_folders.h"
#include "persistence/file_errors.h"
#include "net/proxy.h"
#include "settings/config_sys.h"
#include "settings/config_user.h"
#include "updater/cfg_file_update_downloader.h"
#include "updater/records/cfg_file_update.h"
#include "updater/update_endpoint.h"
#include "updater/update_lock.h"
#include "util/exception.h"
#include "util/strings.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

constexpr char16_t kUpdateLogName[] = u"CFUpdateDlLogs.dat";

// The text after `prefix` (letter case ignored), or nothing.
std::optional<std::u16string> ArgumentValue(const std::u16string& argument, std::u16string_view prefix) {
  if (!StartsText(argument, prefix)) return std::nullopt;
  return argument.substr(prefix.size());
}

// A whole decimal number in the 32-bit range.
std::optional<int32_t> DecimalNumber(const std::u16string& text) {
  const auto ascii = AsciiBytes(text);
  if (!ascii) return std::nullopt;
  // from_chars takes a minus sign but no plus, so one leading "+" is stepped over: "+12" reads as
  // 12 and "-3" as -3.
  const char* begin = ascii->data() + (ascii->starts_with('+') ? 1 : 0);
  const char* last = ascii->data() + ascii->size();
  int32_t value = 0;
  const auto [end, error] = std::from_chars(begin, last, value);
  // Text left over ("12a"), an empty number or one beyond the 32-bit range gives nothing.
  if (error != std::errc() || end != last || begin == end) return std::nullopt;
  return value;
}

// The build number the server is told.
constexpr int32_t kBuildNum = 10876;

void RunUpdate() {
  TQXConfigCfgFileUpdate state(kUpdateLogName);
  state.LoadAll();
  TCfgFileUpdateDownloader downloader(state);
  downloader.ApplyProxy(&GlobalProxyList().Items(ConfigUser().ProxyCfgUpdate));
  downloader.LangCode = ConfigSys().LangCode;
  downloader.VolCode = ConfigUser().EditionInfo.VolumeCode;
  downloader.BuildNum = kBuildNum;
  downloader.Execute(u"", TQXConfigFileType::cftUnknown);
  // Reached only when Execute returns; an exception skips the save and goes on to RunCfgUpdater.
  state.Save();
}

}  // namespace

bool CheckUpdateURL(const TArguments& arguments) {
  std::u16string url;
  for (const auto& argument : arguments)
    if (auto value = ArgumentValue(argument, u"UpdateURL=")) url = std::move(*value);
  // Each match overwrites the last, so the last one wins, and an empty "UpdateURL=" given last
  // falls back to the system settings.
  if (url.empty()) {
    url = ConfigSys().URLCfgFileUpdate;
    if (!url.empty()) url = ResolveServerURL(url);
  }
  if (!url.empty() && InitUpdateURL(url)) return true;
  // The user reads about it in the update log; the console stays silent.
  TQXConfigCfgFileUpdate state(kUpdateLogName);
  state.LoadAll();
  state.Logs().Add().Entries().Add().Message = ConfigBrokenMessage(u"SysConfig.dat");
  state.Logs().Save();
  return false;
}

bool HandleLastRevision(const TArguments& arguments) {
  std::optional<int32_t> revision;
  for (const auto& argument : arguments) {
    const auto value = ArgumentValue(argument, u"lastrev=");
    if (!value) continue;
    // Values that don't parse or are negative are passed over, so "lastrev=5 lastrev=-1" records
    // 5.
    if (const auto number = DecimalNumber(*value); number && *number >= 0) revision = number;
  }
  if (!revision) return false;
  TQXConfigSys& settings = ConfigSys();
  if (settings.CfgFilesRevision != *revision) {
    settings.CfgFilesRevision = *revision;
    settings.Save();
  }
  // No log name, and Load rather than LoadAll, so only the state file is read.
  TQXConfigCfgFileUpdate state(u"");
  state.Load();
  state.LastRevision = *revision;
  state.Save();
  return true;
}

int RunCfgUpdater(const TArguments& arguments) {
  SetDefaultTextDomain(GetFileNameWithoutExt(GetProgramFileName()));
  try {
    const TUpdateLock lock;
    if (!CheckUpdateURL(arguments)) return 1;
    if (HandleLastRevision(arguments)) return 0;
    RunUpdate();
    return 0;
  } catch (const Exception& error) {
    std::cout << WideToNative(error.Message()) << std::endl;
    return 1;
  }
}

}  // namespace corvela

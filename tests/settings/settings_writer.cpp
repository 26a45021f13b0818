// Test program: saves one settings object of a kind into FILE, either once
// as one of two versions, or for ever alternating between them and loading
// it back after each save (which refreshes the backup of the files that
// keep one), until it is killed.
//
//   settings_writer KIND FILE 0|1|loop
//   KIND: system, user, proxy, usage, metadata
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "configfiles/custom_config_data.h"
#include "metadata/item_metadata_manager.h"
#include "net/proxy.h"
#include "settings/config_sys.h"
#include "settings/config_user.h"
#include "util/unicode.h"

namespace {

using namespace corvela;

// Saves version `version` of the kind into `file`, then loads it back when asked.
using TWriter = std::function<void(const std::u16string& file, int version, bool loadBack)>;

// Two versions that differ in size, so that a torn write shows.
std::u16string Text(int version) { return version == 0 ? u"first" : std::u16string(3000, u'x'); }

const std::map<std::string, TWriter>& Writers() {
  static const std::map<std::string, TWriter> writers{
      {"system",
       [](const std::u16string& file, int version, bool loadBack) {
         TQXConfigSys settings;
         settings.ExRptCGI = Text(version);
         settings.SaveToFile(file);
         if (loadBack) settings.Load();
       }},
      {"user",
       [](const std::u16string& file, int version, bool loadBack) {
         TQXConfigUser settings;
         settings.ProxyCfgUpdate = version;
         settings.ServerSelected = Text(version);
         settings.SaveToFile(file);
         if (loadBack) settings.Load();
       }},
      {"proxy",
       [](const std::u16string& file, int version, bool loadBack) {
         TProxyList list;
         list.Add().Name = Text(version);
         list.SaveToFile(file);
         if (loadBack) list.LoadFromFile(file);
       }},
      {"usage",
       [](const std::u16string& file, int version, bool loadBack) {
         TQXCustomConfigListData data(nullptr);
         data.Add(Text(version)).SetUsedCount(version + 1);
         data.SaveToFile(file);
         if (loadBack) data.LoadFromFile(file);
       }},
      {"metadata",
       [](const std::u16string& file, int version, bool loadBack) {
         TItemMetaDataManager manager;
         manager.FieldDefs(TQXFrameType::ftNote).Add(Text(version));
         manager.SaveToFileSys(file);
         if (loadBack) manager.LoadFromFileSys(file);
       }},
  };
  return writers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !Writers().contains(argv[1])) {
    std::fprintf(stderr, "usage: settings_writer system|user|proxy|usage|metadata FILE 0|1|loop\n");
    return 2;
  }
  const TWriter& write = Writers().at(argv[1]);
  const std::u16string file = NativeToWide(argv[2]);
  if (std::strcmp(argv[3], "loop") != 0) {
    write(file, std::strcmp(argv[3], "1") == 0, false);
    return 0;
  }
  for (int version = 0;; version = 1 - version) write(file, version, true);
}

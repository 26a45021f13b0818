// Taking staged configuration files over, and listing what is installed.
#include <iostream>
#include <optional>
#include <string_view>

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/cfg_file_observer.h"
#include "configfiles/config_date_text.h"
#include "configfiles/config_list_of_kind.h"
#include "persistence/persistence_module.h"
#include "tools/qxdat/commands.h"
#include "updater/records/cfg_file_update.h"
#include "updater/records/staging_root.h"
#include "updater/staged_apply.h"
#include "updater/update_lock.h"
#include "util/strings.h"
#include "util/unicode.h"

namespace corvela::qxdat {
namespace {

// The modules these commands use, in the program's order.
class TConfigFileModules {
 public:
  // Starts the modules in a fixed order; the destructor stops them in exactly the reverse order.
  TConfigFileModules() {
    StartPersistenceModule();
    StartStagingRootModule();
    StartConfigFileTypesModule();
    StartCfgFileObserversModule();
  }
  ~TConfigFileModules() {
    StopCfgFileObserversModule();
    StopConfigFileTypesModule();
    StopStagingRootModule();
    StopPersistenceModule();
  }
  // Copying is deleted so that no second object's destructor can stop the same modules again.
  TConfigFileModules(const TConfigFileModules&) = delete;
  TConfigFileModules& operator=(const TConfigFileModules&) = delete;
};

// The kind whose folder is `word` ("Styles"), letter case ignored.
std::optional<TQXConfigFileType> KindOfFolder(std::string_view word) {
  // Skips cftUnknown and returns the first kind that matches. CfgFileTypeRelPath yields the folder
  // with a trailing backslash, so the word gets one appended: "styles" becomes "styles\" and
  // matches "Styles\" under SameText. When no kind matches, the result is nothing.
  for (TQXConfigFileType kind : kConfigFileTypes) {
    if (kind == TQXConfigFileType::cftUnknown) continue;
    const std::u16string folder = CfgFileTypeRelPath(kind);
    if (SameText(NativeToWide(std::string(word)) + u"\\", folder)) return kind;
  }
  return std::nullopt;
}

// A tab or line break of a field's own would break the item's line apart.
std::string Field(std::u16string_view text) {
  // Replaces tabs and line breaks with spaces, so a title "A\tB" prints as "A B" and every line
  // keeps exactly six tab-separated columns.
  std::string field = WideToNative(text);
  for (char& c : field)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return field;
}

void PrintItems(const TQXCustomConfigList& list) {
  // The first column tells the system list ("sys") from the user's list ("user").
  const char* place = list.IsUser() ? "user" : "sys";
  for (int i = 0; i < list.Count(); ++i) {
    const TIndependentConfigItem& item = list.Items(i);
    std::cout << place << '\t' << Field(item.Name()) << '\t' << Field(item.Title()) << '\t' << Field(item.Category())
              << '\t' << item.Version() << '\t' << WideToNative(ConfigDateToText(item.DateModified())) << '\n';
  }
}

}  // namespace

// The modules start first and the update lock is taken second. Because destruction runs in reverse
// order, the lock is released before the modules stop. ApplyStagedFiles reports each change
// through the callback, which prints the change and the file's relative path on one line.
int Apply(const TArgs&) {
  const TConfigFileModules modules;
  const TUpdateLock lock;
  TQXConfigCfgFileUpdate state(u"");
  state.Load();
  ApplyStagedFiles(state, [](TAppliedChange change, const std::u16string& relativeFile) {
    std::cout << (change == TAppliedChange::acInstalled ? "installed\t" : "removed\t") << WideToNative(relativeFile)
              << '\n';
  });
  return Flushed();
}

int List(const TArgs& args) {
  const TConfigFileModules modules;
  // args[0] exists because main runs this command only with exactly one operand. An unknown folder
  // word gives exit code 2.
  const std::optional<TQXConfigFileType> kind = KindOfFolder(args[0]);
  if (!kind) return Usage();
  // The system list comes first, so every "sys" line precedes the "user" lines.
  for (const bool isUser : {false, true}) {
    const std::unique_ptr<TQXCustomConfigList> list = MakeConfigList(*kind, isUser);
    list->Load();
    PrintItems(*list);
  }
  return Flushed();
}

}  // namespace corvela::qxdat

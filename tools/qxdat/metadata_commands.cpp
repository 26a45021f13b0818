// The field definitions and templates of this installation, loaded as the
// application loads them: the system file, then the user's differences.
#include <iostream>

#include "metadata/item_metadata_manager.h"
#include "platform/files.h"
#include "tools/qxdat/commands.h"
#include "util/unicode.h"

namespace corvela::qxdat {
namespace {

constexpr std::pair<TQXFrameType, const char*> kKinds[] = {
    {TQXFrameType::ftNote, "Notes"}, {TQXFrameType::ftRef, "References"}, {TQXFrameType::ftMind, "Mind maps"}};

std::string PathOf(const std::u16string& name) { return Quoted(MetaDataFolder() + name); }

// The system file alone, or with the user file's differences; false after
// the message when a file cannot be read. A missing user file holds no
// differences.
bool LoadInstalled(TItemMetaDataManager& manager, bool withUser) {
  if (!manager.LoadFileSys()) {
    Fail("cannot read " + PathOf(TItemMetaDataManager::kSysFileName));
    return false;
  }
  const std::u16string user = MetaDataFolder() + TItemMetaDataManager::kUserFileName;
  if (withUser && platform::PathKind(user) != platform::TPathKind::pkMissing && !manager.LoadFileUser()) {
    Fail("cannot read " + PathOf(TItemMetaDataManager::kUserFileName));
    return false;
  }
  return true;
}

void Print(const TItemMetaDataManager& manager) {
  const char* separator = "";
  for (const auto& [kind, caption] : kKinds) {
    std::cout << separator << caption << ":\n";
    separator = "\n";
    const TMetaTemplates& templates = manager.Templates(kind);
    if (templates.Count() == 0) std::cout << "  (no templates)\n";
    for (int t = 0; t < templates.Count(); ++t) {
      const TMetaTemplate& tmpl = templates.TemplateByIndex(t);
      std::cout << "  " << WideToNative(tmpl.Name()) << ' ' << Quoted(tmpl.Title())
                << (tmpl.Visible() ? "" : ", hidden") << '\n';
      for (int i = 0; i < tmpl.Count(); ++i) {
        const TMetaFieldTmpl& field = tmpl.FieldByIndex(i);
        std::cout << "    " << WideToNative(field.Name()) << ' ' << Quoted(field.Title());
        if (!field.Group().empty()) std::cout << ", group " << WideToNative(field.Group());
        std::cout << (field.Visible() ? "" : ", hidden") << '\n';
      }
    }
  }
}

}  // namespace

int Metadata(const TArgs&) {
  TItemMetaDataManager manager;
  if (!LoadInstalled(manager, true)) return 1;
  Print(manager);
  return Flushed();
}

// Both files are read before either is written: a file that cannot be read
// leaves both as they are.
int MetadataSave(const TArgs&) {
  TItemMetaDataManager shipped, merged;
  if (!LoadInstalled(shipped, false) || !LoadInstalled(merged, true)) return 1;
  if (!shipped.SaveFileSys()) return Fail("cannot write " + PathOf(TItemMetaDataManager::kSysFileName));
  if (!merged.SaveFileUser()) return Fail("cannot write " + PathOf(TItemMetaDataManager::kUserFileName));
  return 0;
}

}  // namespace corvela::qxdat

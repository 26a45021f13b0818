#include "persistence/custom_config.h"

#include "persistence/config_manager.h"
#include "persistence/file_ops.h"
#include "persistence/storage.h"
#include "persistence/xml_persist.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Resets a flag or node however the scope is left.
template <class T>
class TScopedValue {
 public:
  TScopedValue(T& target, T value) : FTarget(target), FSaved(target) { FTarget = value; }
  ~TScopedValue() { FTarget = FSaved; }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& FTarget;
  T FSaved;
};

std::u16string MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return NativeToWide(error.what());
}

}  // namespace

const TClassInfo& TQXCustomConfig::StaticClassInfo() {
  // RootName is published read-only, so it is never persisted.
  static const TClassInfo info(u"TQXCustomConfig", nullptr, {});
  return info;
}

template <class Hook>
void TQXCustomConfig::ForEachSubConfig(Hook hook) {
  for (const TPropInfo* info : ClassInfo().Properties()) {
    if (info->Kind != TPropKind::pkObject) continue;
    if (auto* sub = dynamic_cast<TQXCustomConfig*>(std::get<TPersistent*>(info->Get(*this)))) hook(*sub);
  }
}

void TQXCustomConfig::DoAfterLoad() {
  ForEachSubConfig([](TQXCustomConfig& sub) { sub.DoAfterLoad(); });
}

void TQXCustomConfig::DoBeforeSave() {
  ForEachSubConfig([](TQXCustomConfig& sub) { sub.DoBeforeSave(); });
}

void TQXCustomConfig::LoadFromFile(const std::u16string& fileName) {
  FLoadSuccess = false;
  if (!FileExists(fileName)) return;
  TScopedValue loading(FLoading, true);
  // An unreadable (say, locked) file loads as an empty document.
  std::u16string text;
  ReadTextFile(fileName, text, true);
  auto document = CreateXmlDocument(GetRootName());
  XmlFromText(*document, text);
  LoadFromXmlNode(DocumentRoot(*document));
  FLoadSuccess = true;
  FFileName = fileName;
}

void TQXCustomConfig::Load() {
  const std::u16string file = FFileName.empty() ? GetDefaultFileName() : FFileName;
  if (file.empty()) return;
  try {
    LoadFromFile(file);
  } catch (const std::exception& error) {
    if (!ConfigManager().RestoreConfig(file)) throw Exception(MessageOf(error));
    LoadFromFile(file);
  }
  if (FLoadSuccess) ConfigManager().BackupConfig(file);
}

void TQXCustomConfig::SaveToFile(const std::u16string& fileName) {
  auto document = CreateXmlDocument(GetRootName());
  SaveToXmlNode(DocumentRoot(*document));
  FSaveSuccess = WriteTextFile(fileName, XmlToText(*document, false), true);
  FFileName = fileName;
}

void TQXCustomConfig::Save() {
  const std::u16string file = FFileName.empty() ? GetDefaultFileName() : FFileName;
  if (!file.empty()) SaveToFile(file);
}

void TQXCustomConfig::LoadFromXmlNode(TXmlNode node) {
  TScopedValue current(FSaveLoadNode, node);
  DoBeforeLoad();
  ReadObjectFromNode(node, *this, true);
  DoAfterLoad();
}

void TQXCustomConfig::SaveToXmlNode(TXmlNode node) {
  TScopedValue current(FSaveLoadNode, node);
  DoBeforeSave();
  WriteObjectToNode(node, *this, true);
  DoAfterSave();
}

}  // namespace corvela

#include "persistence/custom_config.h"

#include <algorithm>

#include "persistence/config_manager.h"
#include "persistence/file_errors.h"
#include "persistence/file_ops.h"
#include "persistence/storage.h"
#include "persistence/xml_persist.h"
#include "util/scoped_value.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// A class with an ordinal property without declared default writes that
// property every time, so every document it writes has its class element.
bool AlwaysWritesProperties(const TClassInfo& info) {
  const auto& properties = info.Properties();
  return std::any_of(properties.begin(), properties.end(), [](const TPropInfo* property) {
    switch (property->Kind) {
      case TPropKind::pkInteger:
      case TPropKind::pkChar:
      case TPropKind::pkBoolean:
      case TPropKind::pkSet:
        return property->Default == kNoDefault;
      default:
        return false;
    }
  });
}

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
  // A file that cannot be read, or holds no object of this class, is no
  // load: taken for empty, it would end in a backup or save over good data.
  std::u16string text;
  if (!ReadTextFile(fileName, text, true)) throw CreateLoadFileError(fileName);
  auto document = CreateXmlDocument(GetRootName());
  if (!XmlFromText(*document, text) || !HoldsObject(DocumentRoot(*document))) throw EDecodeFileError(fileName);
  LoadFromXmlNode(DocumentRoot(*document));
  FLoadSuccess = true;
  FFileName = fileName;
}

void TQXCustomConfig::Load() {
  const std::u16string file = FFileName.empty() ? GetDefaultFileName() : FFileName;
  if (file.empty()) return;
  LoadOrRestore(file);
  // Without an error, only a missing file leaves the load unsuccessful.
  if (!FLoadSuccess && RestoresMissingFile()) {
    if (!ConfigManager().RestoreConfig(file)) throw Exception(ConfigBrokenMessage(file));
    LoadOrRestore(file);
  }
  if (FLoadSuccess) ConfigManager().BackupConfig(file);
}

void TQXCustomConfig::LoadOrRestore(const std::u16string& file) {
  try {
    LoadFromFile(file);
  } catch (const std::exception& error) {
    if (!ConfigManager().RestoreConfig(file)) throw Exception(MessageOf(error));
    LoadFromFile(file);
  }
}

bool TQXCustomConfig::HoldsObject(TXmlNode root) const {
  if (!root) return false;
  return !AlwaysWritesProperties(ClassInfo()) || FindChild(root, ClassName());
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

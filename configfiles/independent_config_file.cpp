#include "configfiles/independent_config_file.h"

#include <iterator>

#include "configfiles/config_date_text.h"
#include "configfiles/config_file_errors.h"
#include "persistence/data_folders.h"
#include "persistence/property_text.h"
#include "persistence/storage.h"
#include "util/scoped_value.h"

namespace corvela {
namespace {

void AddTextIfAny(TXmlNode desc, std::u16string_view name, const std::u16string& value) {
  if (!value.empty()) AddAttribute(desc, name, value);
}

// A header date; one that is missing or unreadable counts as made now.
TDateTime ReadDate(TXmlNode desc, std::u16string_view name) {
  return ConfigTextToDate(AttributeValue(desc, name)).value_or(Now());
}

}  // namespace

TIndependentConfigFile::TIndependentConfigFile() : FXML(std::make_unique<TXmlDocument>()) {}

TIndependentConfigFile::~TIndependentConfigFile() = default;

void TIndependentConfigFile::Assign(const TIndependentConfigFile& source) {
  FCategory = source.FCategory;
  FCreator = source.FCreator;
  FDependedModule = source.FDependedModule;
  FData = source.FData;
  FDateCreated = source.FDateCreated;
  FDateModified = source.FDateModified;
  FMemo = source.FMemo;
  FSource = source.FSource;
  FTitle = source.FTitle;
  FName = source.FName;
  FVersion = source.Version();
  FSubject = source.FSubject;
  FIsDirty = false;
}

void TIndependentConfigFile::LoadFromFile(const std::u16string& fileName) {
  // Errors of the storage itself (a file that cannot be deciphered) pass
  // through; everything else that keeps the document from loading is the
  // load error.
  std::u16string text;
  bool loaded = ReadTextFile(fileName, text, true);
  if (loaded) {
    try {
      LoadFromRoot(ParseDocument(text));
      AssignName(GetFileNameWithoutExt(fileName));
    } catch (const EQXConfigFile&) {
      loaded = false;
    }
  }
  if (!loaded) throw CreateConfigFileLoadError(fileName);
  CheckUpgradeError();
  if (FUpgradePendding) {
    // The loaded object is good whether or not the converted document can
    // be written back; the next load then converts it again.
    try {
      SaveToFile(fileName);
    } catch (const Exception&) {
    }
  }
  FileNameChanged(fileName);
}

void TIndependentConfigFile::LoadFromString(std::u16string_view text, const std::u16string& name) {
  LoadFromRoot(ParseDocument(text));
  AssignName(name);
  CheckUpgradeError();
}

void TIndependentConfigFile::LoadFromXML(TXmlNode root, const std::u16string& name) {
  LoadFromRoot(root);
  AssignName(name);
  CheckUpgradeError();
}

void TIndependentConfigFile::SaveToFile(const std::u16string& fileName) {
  const auto [dateModified, dateCreated] = SaveStamps();
  BuildDocument(fileName, dateModified, dateCreated);
  if (!SaveXmlFile(*FXML, fileName, true)) throw CreateConfigFileSaveError(fileName);
  FDateModified = dateModified;
  FDateCreated = dateCreated;
  AssignName(GetFileNameWithoutExt(fileName));
  FileNameChanged(fileName);
}

std::u16string TIndependentConfigFile::SaveToString(const std::u16string& name) {
  const auto [dateModified, dateCreated] = SaveStamps();
  BuildDocument(name, dateModified, dateCreated);
  std::u16string text = XmlToText(*FXML, false);
  FDateModified = dateModified;
  FDateCreated = dateCreated;
  AssignName(name);
  return text;
}

void TIndependentConfigFile::SetCategory(const std::u16string& value) { SetText(FCategory, value); }
void TIndependentConfigFile::SetCreator(const std::u16string& value) { SetText(FCreator, value); }
void TIndependentConfigFile::SetData(const std::u16string& value) { SetText(FData, value); }
void TIndependentConfigFile::SetDependedModule(const std::u16string& value) { SetText(FDependedModule, value); }
void TIndependentConfigFile::SetMemo(const std::u16string& value) { SetText(FMemo, value); }
void TIndependentConfigFile::SetSource(const std::u16string& value) { SetText(FSource, value); }
void TIndependentConfigFile::SetTitle(const std::u16string& value) { SetText(FTitle, value); }
void TIndependentConfigFile::SetSubject(const std::u16string& value) { SetText(FSubject, value); }

TXmlNode TIndependentConfigFile::ParseDocument(std::u16string_view text) {
  // A document cut short may still parse into a root with a header and a
  // body; read, it would lose the rest of the body.
  if (!XmlFromText(*FXML, text)) throw CreateConfigFileContentError();
  return DocumentRoot(*FXML);
}

void TIndependentConfigFile::LoadFromRoot(TXmlNode root) {
  TScopedValue loading(FLoading, true);
  // The children's names are not compared: a kind may name them as it likes.
  if (!root || !IsValidRoot(root) || std::distance(root.begin(), root.end()) != 2) throw CreateConfigFileContentError();
  const TXmlNode desc = root.first_child();
  const TXmlNode def = desc.next_sibling();
  FCategory = AttributeValue(desc, u"Category");
  FCreator = AttributeValue(desc, u"Creator");
  FData = AttributeValue(desc, u"Data");
  FDateModified = ReadDate(desc, u"DateModified");
  FDateCreated = ReadDate(desc, u"DateCreated");
  FDependedModule = AttributeValue(desc, u"DepMod");
  FMemo = AttributeValue(desc, u"Memo");
  FSource = AttributeValue(desc, u"Source");
  FTitle = AttributeValue(desc, u"Title");
  FVersion = TextToInt32(AttributeValue(desc, u"Version")).value_or(CurrentVersion());
  FSubject = AttributeValue(desc, u"Subject");
  FUpgradeErrorPendding = false;
  FUpgradePendding = *FVersion < CurrentVersion();
  if (FUpgradePendding) UpgradeDef(def);
  ReadDef(def);
  // The body in memory now has the current form; a save must say so, or
  // the next load would convert the converted body again.
  if (FUpgradePendding && !FUpgradeErrorPendding) FVersion = CurrentVersion();
}

void TIndependentConfigFile::CheckUpgradeError() {
  if (!FUpgradeErrorPendding) return;
  FUpgradeErrorPendding = false;
  throw CreateConfigFileUpgradeError(GetDisplayName());
}

void TIndependentConfigFile::BuildDocument(const std::u16string& name, TDateTime dateModified, TDateTime dateCreated) {
  FXML->reset();
  TXmlNode root = AddChildElement(*FXML, u"");
  PrepareRoot(root);
  if (*root.name() == '\0') throw CreateConfigFileSaveError(name);
  TXmlNode desc = AddChildElement(root, u"Desc");
  AddTextIfAny(desc, u"Category", FCategory);
  AddTextIfAny(desc, u"Creator", FCreator);
  AddTextIfAny(desc, u"Data", FData);
  AddAttribute(desc, u"DateModified", ConfigDateToText(dateModified));
  AddAttribute(desc, u"DateCreated", ConfigDateToText(dateCreated));
  AddTextIfAny(desc, u"DepMod", FDependedModule);
  AddTextIfAny(desc, u"Memo", FMemo);
  AddTextIfAny(desc, u"Source", FSource);
  AddAttribute(desc, u"Title", FTitle);
  AddAttribute(desc, u"Version", Version());
  AddTextIfAny(desc, u"Subject", FSubject);
  WriteDef(AddChildElement(root, u"Def"));
}

std::pair<TDateTime, TDateTime> TIndependentConfigFile::SaveStamps() const {
  const TDateTime now = Now();
  return {now, FDateCreated == 0 || FName.empty() ? now : FDateCreated};
}

void TIndependentConfigFile::SetText(std::u16string& field, const std::u16string& value) {
  if (field == value) return;
  field = value;
  MarkDirty();
}

}  // namespace corvela

/*
 * Holds one field-definition collection and one template collection for each of the note,
 * reference and mind kinds, each template collection linked to its kind's definitions. Loading
 * reads the system file into emptied collections, merges the user file over it, then synchronizes
 * template fields with their definitions and sorts. SystemDefaults keeps a second manager holding
 * only the system file, which templates compare against to decide what is user data.
 */
#include "metadata/item_metadata_manager.h"

#include <memory>

#include "metadata/metadata_objects.h"
#include "persistence/data_folders.h"
#include "persistence/storage.h"

namespace corvela {
namespace {

// One XML section: its element name, the item kind it belongs to, and whether it holds templates
// rather than field definitions.
struct TSection {
  std::u16string_view Name;
  TQXFrameType Kind;
  bool Templates;
};

// The section order of the system file, which loading also walks; sections are found by name, so
// the user file's different order reads as well.
constexpr TSection kSysSections[] = {
    {u"FieldsRef", TQXFrameType::ftRef, false},   {u"TemplatesRef", TQXFrameType::ftRef, true},
    {u"FieldsNote", TQXFrameType::ftNote, false}, {u"TemplatesNote", TQXFrameType::ftNote, true},
    {u"FieldsMind", TQXFrameType::ftMind, false}, {u"TemplatesMind", TQXFrameType::ftMind, true},
};

constexpr TSection kUserSections[] = {
    {u"FieldsNote", TQXFrameType::ftNote, false},    {u"FieldsRef", TQXFrameType::ftRef, false},
    {u"FieldsMind", TQXFrameType::ftMind, false},    {u"TemplatesNote", TQXFrameType::ftNote, true},
    {u"TemplatesRef", TQXFrameType::ftRef, true},    {u"TemplatesMind", TQXFrameType::ftMind, true},
};

constexpr TQXFrameType kKinds[] = {TQXFrameType::ftNote, TQXFrameType::ftRef, TQXFrameType::ftMind};

std::unique_ptr<TItemMetaDataManager> gSystemDefaults;

}  // namespace

// The field-definition pointers are declared before the template pointers, so they already exist
// when each template collection takes the address of its kind's definitions.
TItemMetaDataManager::TItemMetaDataManager()
    : FFieldsNote(std::make_unique<TMetaFieldDefs>(TQXFrameType::ftNote)),
      FFieldsRef(std::make_unique<TMetaFieldDefs>(TQXFrameType::ftRef)),
      FFieldsMind(std::make_unique<TMetaFieldDefs>(TQXFrameType::ftMind)),
      FTemplatesNote(std::make_unique<TMetaTemplates>(TQXFrameType::ftNote, FFieldsNote.get())),
      FTemplatesRef(std::make_unique<TMetaTemplates>(TQXFrameType::ftRef, FFieldsRef.get())),
      FTemplatesMind(std::make_unique<TMetaTemplates>(TQXFrameType::ftMind, FFieldsMind.get())) {}

void TItemMetaDataManager::Clear() {
  for (const TQXFrameType kind : kKinds) {
    FieldDefs(kind).Clear();
    Templates(kind).Clear();
  }
}

void TItemMetaDataManager::Assign(const TItemMetaDataManager& source) {
  for (const TQXFrameType kind : kKinds) {
    FieldDefs(kind).Assign(source.FieldDefs(kind));
    Templates(kind).Assign(source.Templates(kind));
  }
}

TMetaFieldDefs& TItemMetaDataManager::FieldDefs(TQXFrameType itemType) const {
  switch (itemType) {
    case TQXFrameType::ftNote: return *FFieldsNote;
    case TQXFrameType::ftRef: return *FFieldsRef;
    case TQXFrameType::ftMind: return *FFieldsMind;
    // Any other kind gets the shared empty collection, so whatever is done to it is seen by every
    // such lookup.
    default: return EmptyFieldDefs();
  }
}

TMetaTemplates& TItemMetaDataManager::Templates(TQXFrameType itemType) const {
  switch (itemType) {
    case TQXFrameType::ftNote: return *FTemplatesNote;
    case TQXFrameType::ftRef: return *FTemplatesRef;
    case TQXFrameType::ftMind: return *FTemplatesMind;
    default: return EmptyTemplates();
  }
}

bool TItemMetaDataManager::Load() {
  // The user file's result is not checked: without a readable user file the load still succeeds
  // with the shipped state alone, and AfterLoad still runs.
  if (!LoadFileSys()) return false;
  LoadFileUser();
  AfterLoad();
  return true;
}

bool TItemMetaDataManager::LoadFileSys() { return LoadFromFileSys(MetaDataFolder() + kSysFileName); }

bool TItemMetaDataManager::LoadFileUser() { return LoadFromFileUser(MetaDataFolder() + kUserFileName); }

bool TItemMetaDataManager::LoadFromFileSys(const std::u16string& fileName) { return LoadFromFile(fileName, true); }

bool TItemMetaDataManager::LoadFromFileUser(const std::u16string& fileName) { return LoadFromFile(fileName, false); }

bool TItemMetaDataManager::LoadFromFile(const std::u16string& fileName, bool sys) {
  // Only the system load empties the collections; a user load keeps what is there, so its sections
  // merge into the shipped state.
  if (sys) Clear();
  std::u16string text;
  if (!ReadTextFile(fileName, text, true)) return false;
  // A file cut short would otherwise load as fewer fields and templates, and
  // the next save would make that loss permanent.
  TXmlDocument document;
  if (!XmlFromText(document, text)) return false;
  const TXmlNode root = DocumentRoot(document);
  // All field sections are read before any template section, whatever their order in the file; a
  // missing section leaves that collection as it was.
  for (const TSection& section : kSysSections) {
    const TXmlNode node = FindChild(root, section.Name);
    if (!node || section.Templates) continue;
    if (sys)
      FieldDefs(section.Kind).LoadSys(node);
    else
      FieldDefs(section.Kind).LoadUser(node);
  }
  for (const TSection& section : kSysSections) {
    const TXmlNode node = FindChild(root, section.Name);
    if (!node || !section.Templates) continue;
    if (sys)
      Templates(section.Kind).LoadSys(node);
    else
      Templates(section.Kind).LoadUser(node);
  }
  // Runs once both kinds of sections are in, so template fields are checked against the
  // definitions just loaded, and the positions read from the file take effect through the sort.
  SynchronizeFields();
  for (const TQXFrameType kind : kKinds) Templates(kind).SortAll();
  return true;
}

bool TItemMetaDataManager::Save() {
  if (!SaveFileSys()) return false;
  SaveFileUser();
  AfterSave();
  return true;
}

bool TItemMetaDataManager::SaveFileSys() { return SaveToFileSys(MetaDataFolder() + kSysFileName); }

bool TItemMetaDataManager::SaveFileUser() { return SaveToFileUser(MetaDataFolder() + kUserFileName); }

bool TItemMetaDataManager::SaveToFileSys(const std::u16string& fileName) {
  const std::unique_ptr<TXmlDocument> document = CreateXmlDocument(u"MetaData");
  const TXmlNode root = DocumentRoot(*document);
  for (const TSection& section : kSysSections) {
    const TXmlNode node = AddChildElement(root, section.Name);
    if (section.Templates)
      Templates(section.Kind).SaveSys(node);
    else
      FieldDefs(section.Kind).SaveSys(node);
  }
  return SaveXmlFile(*document, fileName, true);
}

bool TItemMetaDataManager::SaveToFileUser(const std::u16string& fileName) {
  const std::unique_ptr<TXmlDocument> document = CreateXmlDocument(u"MetaData");
  const TXmlNode root = DocumentRoot(*document);
  for (const TSection& section : kUserSections) {
    // A section element is added even when its collection writes nothing into it, as when every
    // template matches the shipped one.
    const TXmlNode node = AddChildElement(root, section.Name);
    if (section.Templates)
      Templates(section.Kind).SaveUser(node);
    else
      FieldDefs(section.Kind).SaveUser(node);
  }
  return SaveXmlFile(*document, fileName, true);
}

void TItemMetaDataManager::SynchronizeFields() {
  for (const TQXFrameType kind : kKinds) Templates(kind).SynchronizeFields();
}

std::u16string MetaDataFolder() { return GetConfigFolder(); }

TItemMetaDataManager& SystemDefaults() {
  // The manager is built and loaded in a local first: if loading throws, nothing is kept and the
  // next call tries again, while a system file that merely fails to read leaves an empty manager
  // that stays kept.
  if (!gSystemDefaults) {
    auto defaults = std::make_unique<TItemMetaDataManager>();
    defaults->LoadFileSys();
    gSystemDefaults = std::move(defaults);
  }
  return *gSystemDefaults;
}

void FreeSystemDefaults() { gSystemDefaults.reset(); }

}  // namespace corvela

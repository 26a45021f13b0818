/*
 * Implements field definitions in three layers. TMetaField copies a field's type, flags and name
 * and writes its "Name" attribute. TMetaFieldDef adds the "Flags" and "FieldType" attributes,
 * splitting them between the system and user files, and builds a flags adapter on first request.
 * TMetaFieldDefs keeps the definitions in a named list. LoadSys clears the list and then adds the
 * system fields, so LoadUser must follow it to add the user fields on top. On save, SaveSys writes
 * the system-named definitions and SaveUser writes those whose IsUserData holds.
 */
#include "metadata/field_defs.h"

#include "metadata/metadata_objects.h"
#include "util/translate.h"

namespace corvela {
namespace {

// Only editable and viewable go into the "Flags" attribute, as "E" and "W"; ffVisible is neither
// read nor written here.
constexpr std::initializer_list<TFieldFlag> kDefinitionFlags = {ffEditable, ffViewable};

}  // namespace

std::u16string TranslateFieldDefText(std::u16string_view text) {
  // An empty text is returned as is, with no catalogue lookup.
  if (text.empty()) return {};
  return TranslateInDomain(u"FieldDefsTrans", text);
}

// FFlagsAdapter is not copied; the target keeps whatever adapter it already had.
void TMetaField::Assign(const TMetaField& source) {
  FFieldType = source.FFieldType;
  FFlags = source.FFlags;
  FName = source.FName;
}

void TMetaField::SaveSys(TXmlNode node) { AddAttribute(node, u"Name", FName); }

void TMetaField::SaveUser(TXmlNode node) { AddAttribute(node, u"Name", FName); }

TMetaFlagsAdapter& TMetaFieldDef::FlagsAdapter() {
  // Every non-flags field shares the one empty adapter; nothing is cached on this definition.
  if (FFieldType != TFieldType::ftFlags) return EmptyFlagsAdapter();
  if (!FFlagsAdapter) {
    if (FName == u"rel_flags")
      FFlagsAdapter = std::make_unique<TMetaFlagsAdapterRelations>(this);
    else
      FFlagsAdapter = std::make_unique<TMetaFlagsAdapterUser>(this);
  }
  return *FFlagsAdapter;
}

void TMetaFieldDef::LoadSys(TXmlNode node) {
  // A missing attribute reads as empty text, which turns both flags on; Flags="E" turns editable
  // off and leaves viewable on.
  FFlags.ReadText(AttributeValue(node, u"Flags"), kDefinitionFlags);
  FFieldType = FieldTypeOfName(AttributeValue(node, u"FieldType")).value_or(TFieldType::ftString);
}

void TMetaFieldDef::LoadUser(TXmlNode node) {
  // An unknown or missing type keeps the current one; for a definition just added by LoadUser,
  // that is the default ftString.
  FFieldType = FieldTypeOfName(AttributeValue(node, u"FieldType")).value_or(FFieldType);
}

void TMetaFieldDef::SaveSys(TXmlNode node) {
  TMetaField::SaveSys(node);
  const std::u16string flags = FFlags.Text(kDefinitionFlags);
  // Left out when both flags are on, which is what a missing attribute reads back as, so a save
  // and reload give the same flags.
  if (!flags.empty()) AddAttribute(node, u"Flags", flags);
  AddAttribute(node, u"FieldType", FieldTypeName(FFieldType));
}

void TMetaFieldDef::SaveUser(TXmlNode node) {
  TMetaField::SaveUser(node);
  AddAttribute(node, u"FieldType", FieldTypeName(FFieldType));
}

void TMetaFieldDefs::Assign(const TMetaFieldDefs& source) {
  // Without this guard, Clear would empty the source before anything was copied from it.
  if (&source == this) return;
  Clear();
  for (const auto& def : source.FList) Add(def->Name()).Assign(*def);
}

TMetaFieldDef& TMetaFieldDefs::Add(const std::u16string& fieldName) { return Insert(fieldName, Count()); }

TMetaFieldDef& TMetaFieldDefs::Insert(const std::u16string& fieldName, int index) {
  // The list takes ownership of the new definition and returns it.
  return FList.Insert(index, std::make_unique<TMetaFieldDef>(fieldName));
}

void TMetaFieldDefs::Delete(int index) { FList.Delete(index); }

TMetaFieldDef& TMetaFieldDefs::Fields(std::u16string_view name) const {
  TMetaFieldDef* def = FList.Find(name);
  return def ? *def : EmptyFieldDef();
}

int TMetaFieldDefs::IndexOfField(std::u16string_view fieldName) const {
  const TMetaFieldDef* def = FList.Find(fieldName);
  return def ? FList.IndexOf(def) : -1;
}

void TMetaFieldDefs::LoadSys(TXmlNode section) {
  // Names of fewer than two characters, or starting with "__", count as user fields; they are
  // skipped here even when the system file holds them.
  Clear();
  ForEachElement(section, [this](TXmlNode node) {
    const std::u16string name = AttributeValue(node, u"Name");
    if (!FieldIsUserField(name)) Add(name).LoadSys(node);
  });
}

void TMetaFieldDefs::LoadUser(TXmlNode section) {
  ForEachElement(section, [this](TXmlNode node) {
    const std::u16string name = AttributeValue(node, u"Name");
    // A duplicate name in the file is ignored after its first entry, and system-named entries in
    // the user file are ignored too.
    if (FieldIsUserField(name) && !FList.Find(name)) Add(name).LoadUser(node);
  });
}

void TMetaFieldDefs::SaveSys(TXmlNode section) {
  for (const auto& def : FList)
    if (!def->IsUserField()) def->SaveSys(AddChildElement(section, u"Field"));
}

void TMetaFieldDefs::SaveUser(TXmlNode section) {
  // For TMetaFieldDef, IsUserData is IsUserField, so the two saves split the list with no overlap.
  for (const auto& def : FList)
    if (def->IsUserData()) def->SaveUser(AddChildElement(section, u"Field"));
}

}  // namespace corvela

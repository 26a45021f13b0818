/*
 * Models templates as ordered lists of template fields, gathered per item kind. A system load
 * rebuilds a collection and gives each field and template its element position; a user load merges
 * by name and overrides only the attributes present. Reordering either records wanted positions
 * between Begin/End update calls and then sorts stably, or moves at once. Saving the user file
 * compares each template and field with its same-named shipped counterpart and writes only what
 * differs.
 */
#include "metadata/templates.h"

#include <optional>
#include <unordered_map>

#include "metadata/item_metadata_manager.h"
#include "metadata/metadata_objects.h"
#include "persistence/property_text.h"
#include "platform/text_compare.h"

namespace corvela {
namespace {

constexpr std::initializer_list<TFieldFlag> kTemplateFieldFlags = {ffVisible};

// The attribute's text when the element has that attribute.
std::optional<std::u16string> PresentAttribute(TXmlNode node, std::u16string_view name) {
  // Absence is told apart from an empty value, so an empty "Flags" or "Group" still overrides the
  // shipped one.
  if (!AttributeIndex(node, name)) return std::nullopt;
  return AttributeValue(node, name);
}

// An unreadable number counts as missing.
int IntAttribute(TXmlNode node, std::u16string_view name, int missing) {
  return TextToInt32(AttributeValue(node, name)).value_or(missing);
}

// Of two items asked for the same position in an update, the one asked to
// move up goes first and the one asked to move down last, as a move of that
// one item would place it; items not asked to move are 0.
template <class T>
TMoveTies MoveTies(const TNamedList<T>& list) {
  TMoveTies ties;
  for (int i = 0; i < list.Count(); ++i) {
    const T& item = list.At(i);
    // E.g. A, B, C at 0 to 2 with C asked for 0: C ties -1 and A 0, so sorting by position, then
    // tie, gives C, A, B.
    ties[&item] = item.WantedIndex() < i ? -1 : item.WantedIndex() > i ? 1 : 0;
  }
  return ties;
}

// Without ties, as in SortAll, every tie is 0 and the stable sort keeps items of equal position in
// their current order.
int TieOf(const TMoveTies* ties, const void* item) { return ties ? ties->at(item) : 0; }

}  // namespace

// ---- TMetaFieldTmpl ----

void TMetaFieldTmpl::Assign(const TMetaFieldTmpl& source) {
  // The old name is kept so the owner's name index can move this field to the name copied from the
  // source.
  const std::u16string oldName = FName;
  TMetaField::Assign(source);
  if (FOwner && oldName != FName) FOwner->FList.Rename(*this, oldName);
  FGroup = source.FGroup;
  FIndex = source.FIndex;
  FField = source.FField;
  FTitle = source.FTitle;
}

int TMetaFieldTmpl::Index() const { return FOwner ? FOwner->IndexOfField(this) : -1; }

void TMetaFieldTmpl::SetIndex(int value) {
  if (!FOwner || value == Index()) return;
  // Between BeginUpdateFieldIndex and EndUpdateFieldIndex only the wanted position is recorded and
  // the end of the update sorts; otherwise the field moves at once.
  if (FOwner->FUpdatingFieldIndex)
    FIndex = value;
  else
    FOwner->Move(Index(), value);
}

void TMetaFieldTmpl::SetTitle(const std::u16string& value) {
  if (value == FTitle) return;
  FTitle = value;
  // A title set here also becomes the stored text, so it is written to files as given.
  FField = value;
}

TMetaFieldTmpl& TMetaFieldTmpl::SysField() const {
  // Fields outside a collection-owned template have no shipped counterpart and compare against the
  // shared empty field.
  if (!FOwner || !FOwner->Owner()) return EmptyTemplateField();
  return FOwner->SysTemplate().Fields(FName);
}

bool TMetaFieldTmpl::SameTo(const TMetaFieldTmpl& field) const {
  if (Index() != field.Index() || FFieldType != field.FFieldType || FName != field.FName || FGroup != field.FGroup)
    return false;
  const auto isDefault = [](const TMetaFieldTmpl& each) { return each.FOwner && each.FOwner->IsDefaultTmpl(); };
  // Title and visibility of a default template's fields are not compared, matching SaveUser, which
  // writes only their group and position.
  if (isDefault(*this) || isDefault(field)) return true;
  return FField == field.FField && Visible() == field.Visible();
}

bool TMetaFieldTmpl::IsUserData() const { return IsUserField() || !SameTo(SysField()); }

void TMetaFieldTmpl::ReadTitle(TXmlNode node) {
  // FField keeps the text as stored, which save writes back; FTitle is its translation for
  // display.
  FField = AttributeValue(node, u"Title");
  FTitle = TranslateFieldDefText(FField);
}

void TMetaFieldTmpl::LoadSys(TXmlNode node) {
  FGroup = AttributeValue(node, u"Group");
  FName = AttributeValue(node, u"Name");
  ReadTitle(node);
  // FIndex is not read here; the owning template sets it from the element's position.
  FFlags.ReadText(AttributeValue(node, u"Flags"), kTemplateFieldFlags);
}

void TMetaFieldTmpl::LoadUser(TXmlNode node) {
  if (auto group = PresentAttribute(node, u"Group")) FGroup = std::move(*group);
  // A present but unreadable Index becomes INT_MAX, which sorts the field last within its group.
  if (AttributeIndex(node, u"Index")) FIndex = IntAttribute(node, u"Index", INT_MAX);
  if (AttributeIndex(node, u"Title")) ReadTitle(node);
  // An empty "Flags" shows a field that the shipped template hides.
  if (auto flags = PresentAttribute(node, u"Flags")) FFlags.ReadText(*flags, kTemplateFieldFlags);
}

void TMetaFieldTmpl::SaveSys(TXmlNode node) {
  TMetaField::SaveSys(node);
  if (!FGroup.empty()) AddAttribute(node, u"Group", FGroup);
  AddAttribute(node, u"Title", FField);
  // A visible field carries no Flags, so only hidden fields are marked in the shipped file.
  if (!Visible()) AddAttribute(node, u"Flags", u"V");
}

void TMetaFieldTmpl::SaveUser(TXmlNode node) {
  TMetaField::SaveUser(node);
  const TMetaFieldTmpl& sys = SysField();
  const bool user = IsUserField();
  // A user field writes any non-empty group; a shipped one only a group that differs from the
  // shipped field's.
  if ((user && !FGroup.empty()) || (!user && FGroup != sys.FGroup)) AddAttribute(node, u"Group", FGroup);
  const int index = Index();
  if (user || index != sys.Index()) AddAttribute(node, u"Index", index);
  // Shipped fields of a default template stop here, after group and position.
  if (!user && FOwner && FOwner->IsDefaultTmpl()) return;
  if (user || FField != sys.FField) AddAttribute(node, u"Title", FField);
  // Only a hidden field writes "V"; a user field has no shipped state to override, so only shipped
  // fields get the empty Flags.
  if (!Visible())
    AddAttribute(node, u"Flags", u"V");
  else if (!user && !sys.Visible())
    AddAttribute(node, u"Flags", u"");
}

// ---- TMetaTemplate ----

void TMetaTemplate::Assign(const TMetaTemplate& source) {
  if (&source == this) return;
  // The self check is needed because Clear would otherwise empty the source before copying from
  // it.
  Clear();
  FImageIndex = source.FImageIndex;
  FTitle = source.FTitle;
  FUntranslatedTitle = source.FUntranslatedTitle;
  FVisible = source.FVisible;
  // The name is not copied here; TMetaTemplates::Assign passes it when it adds the target. Fields
  // are added by name and then take the source field's attributes.
  for (const auto& field : source.FList) Add(field->Name()).Assign(*field);
}

TMetaFieldTmpl& TMetaTemplate::Add(const std::u16string& name) { return Insert(name, Count()); }

TMetaFieldTmpl& TMetaTemplate::Insert(const std::u16string& name, int index) {
  return FList.Insert(index, std::make_unique<TMetaFieldTmpl>(this, name));
}

TMetaFieldTmpl& TMetaTemplate::Fields(std::u16string_view name) const {
  TMetaFieldTmpl* field = FList.Find(name);
  return field ? *field : EmptyTemplateField();
}

TMetaFieldTmpl& TMetaTemplate::GetFieldByTitle(std::u16string_view title) const {
  for (const auto& field : FList)
    if (field->Title() == title) return *field;
  return EmptyTemplateField();
}

int TMetaTemplate::IndexOf(std::u16string_view fieldName) const {
  const TMetaFieldTmpl* field = FList.Find(fieldName);
  return field ? FList.IndexOf(field) : -1;
}

int TMetaTemplate::IndexOfTitle(std::u16string_view title) const {
  // A linear, case-insensitive match against each field's GetField text; the first match wins.
  const std::u16string wanted = platform::LowerCaseText(title);
  for (int i = 0; i < Count(); ++i)
    if (platform::LowerCaseText(FList.At(i).GetField()) == wanted) return i;
  return -1;
}

void TMetaTemplate::BeginUpdateFieldIndex() {
  FUpdatingFieldIndex = true;
  // Every field first records its current place, so fields given no new index keep theirs in the
  // sort.
  for (int i = 0; i < Count(); ++i) FList.At(i).FIndex = i;
}

void TMetaTemplate::EndUpdateFieldIndex() {
  FUpdatingFieldIndex = false;
  // Ties are taken before sorting, while list positions still show where each field stood.
  const TMoveTies ties = MoveTies(FList);
  SortFields(&ties);
}

void TMetaTemplate::SortFields(const TMoveTies* ties) {
  std::unordered_map<std::u16string, int> groups;
  for (const auto& field : FList)
    field->FGroupIdx = groups.emplace(platform::LowerCaseText(field->FGroup), static_cast<int>(groups.size())).first->second;
  FList.StableSort([ties](const TMetaFieldTmpl& a, const TMetaFieldTmpl& b) {
    if (a.FGroupIdx != b.FGroupIdx) return a.FGroupIdx < b.FGroupIdx;
    if (a.FIndex != b.FIndex) return a.FIndex < b.FIndex;
    return TieOf(ties, &a) < TieOf(ties, &b);
  });
}

void TMetaTemplate::SynchronizeFields(const TMetaFieldDefs& defs) {
  for (const auto& field : FList) {
    const TMetaFieldDef& def = defs.Fields(field->Name());
    field->FFieldType = def.FieldType();
    // A flag in kFlagBits survives only when the definition has it; bits outside kFlagBits are
    // kept as they are.
    const uint8_t kept = def.Flags().Bits() | static_cast<uint8_t>(~TFieldFlags::kFlagBits);
    field->FFlags = TFieldFlags(field->FFlags.Bits() & kept);
  }
}

TMetaTemplate& TMetaTemplate::SysTemplate() const {
  if (!FOwner) return EmptyTemplate();
  // Looked up by name among the shipped templates of the same kind, loading the system defaults on
  // first need; no match gives the empty template.
  return SystemDefaults().Templates(FOwner->FrameType()).FindTemplate(FName);
}

bool TMetaTemplate::SameTo(const TMetaTemplate& other) const {
  if (Count() != other.Count()) return false;
  // Template attributes are skipped when either side is a default template, as last marked by
  // SaveUser; the fields are then compared position by position.
  if (!FIsDefaultTmpl && !other.FIsDefaultTmpl &&
      (Index() != other.Index() || FImageIndex != other.FImageIndex || FName != other.FName ||
       FUntranslatedTitle != other.FUntranslatedTitle || FVisible != other.FVisible))
    return false;
  for (int i = 0; i < Count(); ++i)
    if (!FList.At(i).SameTo(other.FList.At(i))) return false;
  return true;
}

bool TMetaTemplate::IsUserData() const { return !FOwner || !SameTo(SysTemplate()); }

int TMetaTemplate::Index() const { return FOwner ? FOwner->IndexOfTemplate(this) : -1; }

void TMetaTemplate::SetIndex(int value) {
  if (!FOwner || value == Index()) return;
  if (FOwner->FUpdatingTemplateIndex)
    FIndex = value;
  else
    FOwner->Move(Index(), value);
}

TQXFrameType TMetaTemplate::FrameType() const { return FOwner ? FOwner->FrameType() : TQXFrameType::ftUnknow; }

void TMetaTemplate::SetName(const std::u16string& value) {
  if (value == FName) return;
  const std::u16string oldName = FName;
  FName = value;
  // The owner's index is updated after the change, so lookups find the new name and no longer the
  // old one.
  if (FOwner) FOwner->FList.Rename(*this, oldName);
}

void TMetaTemplate::SetTitle(const std::u16string& value) {
  if (value == FTitle) return;
  FTitle = value;
  FUntranslatedTitle = value;
}

void TMetaTemplate::LoadSys(TXmlNode node) {
  Clear();
  FImageIndex = IntAttribute(node, u"ImageIndex", -1);
  FIndex = IntAttribute(node, u"Index", INT_MAX);
  FName = AttributeValue(node, u"Name");
  FUntranslatedTitle = AttributeValue(node, u"Title");
  FTitle = TranslateFieldDefText(FUntranslatedTitle);
  FVisible = IntAttribute(node, u"Visible", 1) != 0;
  int position = 0;
  ForEachElement(node, [&](TXmlNode child) {
    // Fields are appended nameless because Append indexes only named items and the name is known
    // only after the field's LoadSys; element order gives FIndex 0, 1, 2.
    TMetaFieldTmpl& field = FList.Append(std::make_unique<TMetaFieldTmpl>(this, u""));
    field.LoadSys(child);
    if (!field.Name().empty()) FList.EnterName(field);
    field.FIndex = position++;
  });
}

void TMetaTemplate::LoadUser(TXmlNode node) {
  if (AttributeIndex(node, u"ImageIndex")) FImageIndex = IntAttribute(node, u"ImageIndex", -1);
  if (AttributeIndex(node, u"Index")) FIndex = IntAttribute(node, u"Index", INT_MAX);
  if (auto title = PresentAttribute(node, u"Title")) {
    FUntranslatedTitle = std::move(*title);
    FTitle = TranslateFieldDefText(FUntranslatedTitle);
  }
  if (AttributeIndex(node, u"Visible")) FVisible = IntAttribute(node, u"Visible", 1) != 0;
  ForEachElement(node, [&](TXmlNode child) {
    const std::u16string name = AttributeValue(child, u"Name");
    // A field name not yet in the template appends a new field, which then takes the element's
    // attributes.
    TMetaFieldTmpl* field = FList.Find(name);
    (field ? *field : Add(name)).LoadUser(child);
  });
}

void TMetaTemplate::SaveSys(TXmlNode parent, int index) {
  TXmlNode node = AddChildElement(parent, u"Template");
  AddAttribute(node, u"ImageIndex", FImageIndex);
  AddAttribute(node, u"Index", index);
  AddAttribute(node, u"Name", FName);
  AddAttribute(node, u"Title", FUntranslatedTitle);
  if (!FVisible) AddAttribute(node, u"Visible", 0);
  for (const auto& field : FList)
    if (!field->IsUserField()) field->SaveSys(AddChildElement(node, u"Field"));
}

void TMetaTemplate::SaveUser(TXmlNode parent) {
  // The default-template mark is set before IsUserData, because SameTo reads it.
  FIsDefaultTmpl = FOwner && FName == FOwner->DefaultTemplateName();
  if (!IsUserData()) return;
  TXmlNode node = AddChildElement(parent, u"Template");
  AddAttribute(node, u"Name", FName);
  if (!FIsDefaultTmpl) {
    const TMetaTemplate& sys = SysTemplate();
    if (FImageIndex != sys.FImageIndex) AddAttribute(node, u"ImageIndex", FImageIndex);
    const int index = Index();
    if (index != sys.Index()) AddAttribute(node, u"Index", index);
    if (FUntranslatedTitle != sys.FUntranslatedTitle) AddAttribute(node, u"Title", FUntranslatedTitle);
    if (FVisible != sys.FVisible) AddAttribute(node, u"Visible", FVisible ? 1 : 0);
  }
  for (const auto& field : FList)
    if (field->IsUserData()) field->SaveUser(AddChildElement(node, u"Field"));
}

// ---- TMetaTemplates ----

void TMetaTemplates::Assign(const TMetaTemplates& source) {
  if (&source == this) return;
  Clear();
  for (const auto& item : source.FList) Add(item->Name()).Assign(*item);
}

TMetaTemplate& TMetaTemplates::Add(const std::u16string& name) { return Insert(name, Count()); }

TMetaTemplate& TMetaTemplates::Insert(const std::u16string& name, int index) {
  return FList.Insert(index, std::make_unique<TMetaTemplate>(this, name));
}

TMetaTemplate& TMetaTemplates::Templates(std::u16string_view name) const {
  // An empty or unknown name falls back to the first template: with three templates, "x" gives
  // template 0; only an empty collection gives the empty template.
  if (TMetaTemplate* item = name.empty() ? nullptr : FList.Find(name)) return *item;
  return Count() > 0 ? FList.At(0) : EmptyTemplate();
}

TMetaTemplate& TMetaTemplates::FindTemplate(std::u16string_view name) const {
  TMetaTemplate* item = name.empty() ? nullptr : FList.Find(name);
  return item ? *item : EmptyTemplate();
}

TMetaTemplate& TMetaTemplates::TemplateByIndex(int index) const {
  return index >= 0 && index < Count() ? FList.At(index) : EmptyTemplate();
}

TMetaTemplate& TMetaTemplates::TemplateByVisibleIndex(int index) const {
  // Hidden templates are skipped without counting: with visibility yes, no, yes, index 1 gives the
  // third template.
  for (const auto& item : FList)
    if (item->Visible() && index-- == 0) return *item;
  return EmptyTemplate();
}

int TMetaTemplates::IndexOf(std::u16string_view name) const {
  const TMetaTemplate* item = name.empty() ? nullptr : FList.Find(name);
  return item ? FList.IndexOf(item) : -1;
}

void TMetaTemplates::BeginUpdateTemplateIndex() {
  FUpdatingTemplateIndex = true;
  for (int i = 0; i < Count(); ++i) FList.At(i).FIndex = i;
}

void TMetaTemplates::EndUpdateTemplateIndex() {
  FUpdatingTemplateIndex = false;
  const TMoveTies ties = MoveTies(FList);
  SortTemplates(&ties);
}

void TMetaTemplates::SortTemplates(const TMoveTies* ties) {
  FList.StableSort([ties](const TMetaTemplate& a, const TMetaTemplate& b) {
    if (a.FIndex != b.FIndex) return a.FIndex < b.FIndex;
    return TieOf(ties, &a) < TieOf(ties, &b);
  });
}

bool TMetaTemplates::SameTo(const TMetaTemplates& other) const {
  if (FItemType != other.FItemType || Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!FList.At(i).SameTo(other.FList.At(i))) return false;
  return true;
}

std::u16string_view TMetaTemplates::DefaultTemplateName() const {
  switch (FItemType) {
    case TQXFrameType::ftNote: return u"General";
    case TQXFrameType::ftRef: return u"Generic";
    default: return u"";
  }
}

void TMetaTemplates::LoadSys(TXmlNode section) {
  Clear();
  ForEachElement(section, [this](TXmlNode node) {
    // Appended nameless and named after loading, as fields are in TMetaTemplate::LoadSys.
    TMetaTemplate& item = FList.Append(std::make_unique<TMetaTemplate>(this, u""));
    item.LoadSys(node);
    if (!item.Name().empty()) FList.EnterName(item);
  });
}

void TMetaTemplates::LoadUser(TXmlNode section) {
  ForEachElement(section, [this](TXmlNode node) {
    const std::u16string name = AttributeValue(node, u"Name");
    // An element without a name always adds a new template rather than matching a nameless one.
    TMetaTemplate* item = name.empty() ? nullptr : FList.Find(name);
    (item ? *item : Add(name)).LoadUser(node);
  });
}

void TMetaTemplates::SaveSys(TXmlNode section) {
  // The user's templates stay out of the shipped file; counting them in the
  // positions written would leave gaps that the next load closes.
  int index = 0;
  for (const auto& item : FList)
    if (!item->IsUserTemplate()) item->SaveSys(section, index++);
}

void TMetaTemplates::SaveUser(TXmlNode section) {
  for (const auto& item : FList) item->SaveUser(section);
}

void TMetaTemplates::SynchronizeFields() {
  for (const auto& item : FList) item->SynchronizeFields(FFieldDefs ? *FFieldDefs : EmptyFieldDefs());
}

void TMetaTemplates::SortAll() {
  // Fields are sorted within each template before the templates themselves, without ties, so equal
  // positions keep the order in which they were loaded.
  for (const auto& item : FList) item->SortFields(nullptr);
  SortTemplates(nullptr);
}

}  // namespace corvela

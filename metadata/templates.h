// Templates: per item kind, named layouts that show fields of the kind's
// definitions in groups, in an order and under titles of their own.
//
// A templates section holds one element per template, its fields inside:
//
//   <Template ImageIndex="3" Index="0" Name="Book" Title="Book" Visible="0">
//     <Field Name="title" Group="Main" Title="Title" Flags="V"/>
//   </Template>
//
// The system file holds the shipped templates whole; the user file only what
// differs from them (item_metadata_manager.h). Titles are written as they
// were read, never in their translation, so that a saved file still matches
// its catalogue.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "metadata/field_defs.h"

namespace corvela {

class TMetaTemplate;
class TMetaTemplates;

// How each item asked to move in an update breaks ties (templates.cpp).
using TMoveTies = std::unordered_map<const void*, int>;

// One field of a template.
class TMetaFieldTmpl : public TMetaField {
 public:
  TMetaFieldTmpl(TMetaTemplate* owner, std::u16string name) : TMetaField(std::move(name)), FOwner(owner) {}

  // The field, then group, wanted index and both titles.
  void Assign(const TMetaFieldTmpl& source);

  const std::u16string& Group() const { return FGroup; }
  void SetGroup(const std::u16string& value) { FGroup = value; }
  // Position in the template; -1 without one.
  int Index() const;
  // Moves the field there at once, or, between BeginUpdateFieldIndex and
  // EndUpdateFieldIndex, only asks for that position.
  void SetIndex(int value);
  int WantedIndex() const { return FIndex; }
  TMetaTemplate* Owner() const { return FOwner; }
  const std::u16string& Title() const { return FTitle; }
  // A title given here is the user's own text: it is also what is saved.
  void SetTitle(const std::u16string& value);
  // The title as read from the file, untranslated.
  const std::u16string& GetField() const { return FField; }
  bool Visible() const { return FFlags.Has(ffVisible); }
  void SetVisible(bool value) { SetFlag(ffVisible, value); }

  // The same field of the shipped template; the shared empty template field
  // when there is none.
  TMetaFieldTmpl& SysField() const;
  // Position, type, name and group; unless either belongs to a default
  // template, also title and visibility.
  bool SameTo(const TMetaFieldTmpl& field) const;

  bool IsUserData() const override;
  void LoadSys(TXmlNode node) override;
  void LoadUser(TXmlNode node) override;
  void SaveSys(TXmlNode node) override;
  void SaveUser(TXmlNode node) override;

 private:
  friend class TMetaTemplate;

  void ReadTitle(TXmlNode node);

  std::u16string FGroup;
  int FGroupIdx = 0;
  int FIndex = INT_MAX;
  TMetaTemplate* FOwner;
  std::u16string FTitle;
  std::u16string FField;
};

class TMetaTemplate {
 public:
  static constexpr uint32_t kHashSize = 101;

  TMetaTemplate(TMetaTemplates* owner, std::u16string name)
      : FList(kHashSize), FName(std::move(name)), FOwner(owner) {}
  TMetaTemplate(const TMetaTemplate&) = delete;
  TMetaTemplate& operator=(const TMetaTemplate&) = delete;

  void Clear() { FList.Clear(); }
  // Image index, titles, visibility and copies of the fields; not the name.
  void Assign(const TMetaTemplate& source);
  TMetaFieldTmpl& Add(const std::u16string& name);
  TMetaFieldTmpl& Insert(const std::u16string& name, int index);
  void Delete(int index) { FList.Delete(index); }
  void Move(int curIndex, int newIndex) { FList.Move(curIndex, newIndex); }

  int Count() const { return FList.Count(); }
  TMetaFieldTmpl& FieldByIndex(int index) const { return FList.At(index); }
  // The field, or the shared empty template field.
  TMetaFieldTmpl& Fields(std::u16string_view name) const;
  // The first field shown under exactly that title, or the shared empty one.
  TMetaFieldTmpl& GetFieldByTitle(std::u16string_view title) const;
  int IndexOf(std::u16string_view fieldName) const;
  int IndexOfField(const TMetaFieldTmpl* field) const { return FList.IndexOf(field); }
  // The first field whose untranslated title is that text, letter case
  // ignored; -1 when none is.
  int IndexOfTitle(std::u16string_view title) const;

  // Every field's wanted index starts at its position, so that fields not
  // moved keep their place.
  void BeginUpdateFieldIndex();
  // Sorts the fields by group (groups in the order they first occur, letter
  // case ignored), then by wanted index; a field asked to move up goes
  // before, one asked to move down after, the field it meets there.
  void EndUpdateFieldIndex();

  bool IsUserTemplate() const { return IsUserTemplateName(FName); }
  bool IsDefaultTmpl() const { return FIsDefaultTmpl; }
  // The shipped template of this name; the shared empty one when there is
  // none or this one has no owner.
  TMetaTemplate& SysTemplate() const;
  // Field count and each field; unless either is a default template, also
  // position, image index, name, title and visibility.
  bool SameTo(const TMetaTemplate& other) const;
  bool IsUserData() const;

  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value) { FImageIndex = value; }
  // Position in the owner; -1 without one.
  int Index() const;
  void SetIndex(int value);
  int WantedIndex() const { return FIndex; }
  TQXFrameType FrameType() const;
  const std::u16string& Name() const { return FName; }
  // The owner's name index follows.
  void SetName(const std::u16string& value);
  TMetaTemplates* Owner() const { return FOwner; }
  const std::u16string& Title() const { return FTitle; }
  // A title given here is the user's own text: it is also what is saved.
  void SetTitle(const std::u16string& value);
  const std::u16string& UntranslatedTitle() const { return FUntranslatedTitle; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }

 private:
  friend class TMetaFieldTmpl;
  friend class TMetaTemplates;

  void LoadSys(TXmlNode node);
  void LoadUser(TXmlNode node);
  // `index`: the template's position among those the shipped file holds.
  void SaveSys(TXmlNode parent, int index);
  void SaveUser(TXmlNode parent);
  void SortFields(const TMoveTies* ties);
  void SynchronizeFields(const TMetaFieldDefs& defs);

  int FImageIndex = -1;
  int FIndex = 0;
  bool FIsDefaultTmpl = false;
  TNamedList<TMetaFieldTmpl> FList;
  std::u16string FName;
  TMetaTemplates* FOwner;
  std::u16string FTitle;
  std::u16string FUntranslatedTitle;
  bool FUpdatingFieldIndex = false;
  bool FVisible = true;
};

// The templates of one item kind, indexed by exact name.
class TMetaTemplates {
 public:
  static constexpr uint32_t kHashSize = 61;

  TMetaTemplates(TQXFrameType itemType, TMetaFieldDefs* fieldDefs)
      : FFieldDefs(fieldDefs), FItemType(itemType), FList(kHashSize) {}
  TMetaTemplates(const TMetaTemplates&) = delete;
  TMetaTemplates& operator=(const TMetaTemplates&) = delete;

  void Clear() { FList.Clear(); }
  void Assign(const TMetaTemplates& source);
  TMetaTemplate& Add(const std::u16string& name);
  TMetaTemplate& Insert(const std::u16string& name, int index);
  void Delete(int index) { FList.Delete(index); }
  void Move(int curIndex, int newIndex) { FList.Move(curIndex, newIndex); }

  int Count() const { return FList.Count(); }
  TMetaFieldDefs* FieldDefs() const { return FFieldDefs; }
  TQXFrameType FrameType() const { return FItemType; }
  // The template of that name; for an empty or absent name the first one;
  // the shared empty template when there is none.
  TMetaTemplate& Templates(std::u16string_view name) const;
  // The template of that name, or the shared empty one.
  TMetaTemplate& FindTemplate(std::u16string_view name) const;
  // The shared empty template outside 0..Count-1.
  TMetaTemplate& TemplateByIndex(int index) const;
  // The (index+1)-th visible template, or the shared empty one.
  TMetaTemplate& TemplateByVisibleIndex(int index) const;
  int IndexOf(std::u16string_view name) const;
  int IndexOfTemplate(const TMetaTemplate* item) const { return FList.IndexOf(item); }

  // Every template's wanted index starts at its position.
  void BeginUpdateTemplateIndex();
  // Sorts the templates by wanted index, ties broken as for fields.
  void EndUpdateTemplateIndex();
  bool SameTo(const TMetaTemplates& other) const;

  // The kind's default template name: only its structure goes to the user
  // file.
  std::u16string_view DefaultTemplateName() const;

  // Replaces the templates by those of the section.
  void LoadSys(TXmlNode section);
  // Merges the section into the templates.
  void LoadUser(TXmlNode section);
  void SaveSys(TXmlNode section);
  void SaveUser(TXmlNode section);
  // Field types and flags from the definitions.
  void SynchronizeFields();
  // Each template's fields, then the templates, by their wanted indexes.
  void SortAll();

 private:
  friend class TMetaTemplate;

  void SortTemplates(const TMoveTies* ties);

  TMetaFieldDefs* FFieldDefs;
  TQXFrameType FItemType;
  TNamedList<TMetaTemplate> FList;
  bool FUpdatingTemplateIndex = false;
};

}  // namespace corvela

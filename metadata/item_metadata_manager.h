// The field definitions and templates of the three item kinds, kept as the
// shipped system file "FieldDefsSys.dat" plus the user's differences in
// "FieldDefsUser.dat", both in the configuration folder and stored as every
// configuration file is (enciphered XML).
//
//   <MetaData><FieldsRef>..</FieldsRef><TemplatesRef>..</TemplatesRef>
//     <FieldsNote/><TemplatesNote/><FieldsMind/><TemplatesMind/></MetaData>
//
// The system file writes its sections in that order, the user file as
// FieldsNote, FieldsRef, FieldsMind, TemplatesNote, TemplatesRef,
// TemplatesMind; reading finds them by name. The user file holds the user
// fields and templates whole and, of the shipped templates, only the
// attributes that differ; of a kind's default template ("General",
// "Generic", "") only its structure (groups and positions). A field that the
// shipped template hides and the user shows carries an empty "Flags", so that
// showing it survives the next load.
#pragma once

#include <memory>
#include <string>

#include "metadata/field_defs.h"
#include "metadata/templates.h"

namespace corvela {

class TItemMetaDataManager {
 public:
  static constexpr const char16_t* kSysFileName = u"FieldDefsSys.dat";
  static constexpr const char16_t* kUserFileName = u"FieldDefsUser.dat";

  TItemMetaDataManager();
  virtual ~TItemMetaDataManager() = default;
  TItemMetaDataManager(const TItemMetaDataManager&) = delete;
  TItemMetaDataManager& operator=(const TItemMetaDataManager&) = delete;

  void Clear();
  void Assign(const TItemMetaDataManager& source);

  // Of ftNote, ftRef or ftMind; the shared empty collection of any other kind.
  TMetaFieldDefs& FieldDefs(TQXFrameType itemType) const;
  TMetaTemplates& Templates(TQXFrameType itemType) const;

  // The system file, then, only when that was read, the user file. A file
  // that cannot be read, or is no complete XML document, gives false and
  // leaves the manager as it was after the steps before (empty, for the
  // system file); errors of the storage itself pass through.
  bool Load();
  bool LoadFileSys();
  bool LoadFileUser();
  // Replaces everything by the file's content.
  bool LoadFromFileSys(const std::u16string& fileName);
  // Merges the file into what is there.
  bool LoadFromFileUser(const std::u16string& fileName);

  // The system file, then, only when that was written, the user file.
  // False when a file could not be written; it then keeps its old content.
  bool Save();
  bool SaveFileSys();
  bool SaveFileUser();
  bool SaveToFileSys(const std::u16string& fileName);
  // Only what differs from the system file in the configuration folder.
  bool SaveToFileUser(const std::u16string& fileName);

  // Each template field takes the type of its definition, and its editable
  // and viewable flags can only be on when the definition's are.
  void SynchronizeFields();

 protected:
  // Hooks for the application.
  virtual void AfterLoad() {}
  virtual void AfterSave() {}

 private:
  bool LoadFromFile(const std::u16string& fileName, bool sys);

  std::unique_ptr<TMetaFieldDefs> FFieldsNote, FFieldsRef, FFieldsMind;
  std::unique_ptr<TMetaTemplates> FTemplatesNote, FTemplatesRef, FTemplatesMind;
};

// The folder of the metadata files: the configuration folder.
std::u16string MetaDataFolder();

// The shipped state: the system file of the metadata folder, loaded alone on
// first need and kept until freed; the next need after that loads it again.
TItemMetaDataManager& SystemDefaults();
void FreeSystemDefaults();

}  // namespace corvela

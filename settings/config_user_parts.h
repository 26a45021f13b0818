// The sub-configurations of the user settings: options of the item editors,
// panes and dialogs, each persisted only as an element inside its owner.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "persistence/collection.h"
#include "persistence/custom_config.h"
#include "util/notifier.h"

namespace corvela {

// Each enum's enumerator order matches the order of names in its table in config_user_parts.cpp,
// where defaults are given as ordinals. For example, TQXFileEncodingType::fetUTF8 is 3, the fourth
// name in kFileEncodingTypes.
enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum class TItemEditorView { ievNormal, ievCompress };
enum class TEQSize { eqsTiny, eqsSmall, eqsNormal, eqsLarge, eqsHuge };
enum class TEQType { eqtLatex, eqtMathType };
enum class TQXMainFormLayout { mflTreeLeftListBottomDetail, mflTreeLeftDetailBottomList, mflTreeLeftListRightDetail };
enum class TQXTagsCloudSortType { tcstByNameNoCase, tcstByName, tcstByFrequency };
enum class TQXFileEncodingType { fetANSI, fetUnicode, fetBigEndian, fetUTF8 };
enum class TLinkOperationType { loRepair, loArrange };
enum class TAttachRepairCondition { arcAttachDir, arcSpecialDir, arcAssignedDir };

// Stores a value that the application watches: a change is announced on the
// process-wide notifier, unless `owner` is reading its file.
template <class V>
void StoreNotifying(const TQXCustomConfig& owner, V& field, V value, TNotifierID event) {
  // An unchanged value returns early with no assignment and no announcement, so setting the same
  // layout twice announces it only once.
  if (field == value) return;
  field = std::move(value);
  // Loading() is asked of `owner`, not of any outer object. A nested object that is not itself
  // reading a file therefore announces changes made while its parent loads.
  if (!owner.Loading()) GlobalNotifier().Notify(event);
}

// A settings object with lists persisted through companion text properties,
// one item per line: the lists take their lines from the texts after
// loading and give them back before saving.
class TQXListsConfig : public TQXCustomConfig {
 protected:
  // Links one persisted text property to the string list kept in step with it. Both pointers refer
  // to members of the same object.
  struct TListText {
    std::u16string* Text;
    TStringList* List;
  };
  // Each subclass returns the pairs for its own members. The base hooks call it on every load and
  // save, so the returned vector holds pointers that are valid only while the object lives and
  // should not be kept.
  virtual std::vector<TListText> ListTexts() = 0;

  void DoAfterLoad() override;
  void DoBeforeSave() override;
};

class TQXConfigEquation : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  bool CopyTexOnly = false;
  std::u16string EditorFontName;
  int32_t EditorFontSize = 0;
  TEQSize Size = TEQSize::eqsNormal;
  TEQType EQType = TEQType::eqtLatex;
};

class TQXConfigSpeller : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  bool IgnoreAllCaps = true;
  bool IgnoreMixedDigits = true;
  bool IgnoreRomanNumeral = true;
  int32_t Language = 1033;
  bool LiveCheck = true;
  bool SuggestFromUserDict = true;
  std::u16string UserDict;
};

// Base of the editors of the three item types.
class TQXConfigItemEditor : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  int32_t ActivePanel = 0;
  TViewStyle AttachView = TViewStyle::vsIcon;
  std::u16string DefaultTemplate;
  TItemEditorView View = TItemEditorView::ievNormal;
};

// Inherits the four item-editor fields. Its persisted description is chained to
// TQXConfigItemEditor's, so those fields are saved together with the ones below.
class TQXConfigNoteEditor : public TQXConfigItemEditor {
  QX_PERSISTENT_CLASS()

 public:
  int32_t BackgroundColor = 536870911;
  // Held by value and persisted as a nested element, so every note-editor configuration carries
  // its own equation and speller settings.
  TQXConfigEquation Equation;
  int32_t FontColor = -16777208;
  int32_t FontBackgroundColor = 536870911;
  int32_t HilightColor = 40191;
  std::u16string NewNoteFontName = u"Verdana";
  int32_t NewNoteFontSize = 21;
  int32_t PanelWidth = 0;
  bool SmartIndent = false;
  int32_t SpacesInTab = 0;
  TQXConfigSpeller Speller;
  std::u16string DefaultCategory;
  bool NoteNavigateInLeft = false;
};

class TQXConfigRefEditor : public TQXConfigItemEditor {
  QX_PERSISTENT_CLASS()

 public:
  bool AutoCorrectNames = true;
  bool UseStyleEditor = true;
};

class TQXConfigMindEditor : public TQXConfigItemEditor {
  QX_PERSISTENT_CLASS()

 public:
  bool AutoCorrectNames = true;
  bool UseStyleEditor = true;
};

class TQXConfigUserInfo : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  bool AsNoteAuthor = false;
  std::u16string Name;
};

class TQXConfigFormLayout : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  // Read-only access to the private layout. Writing goes through SetLayoutType so that changes are
  // announced.
  TQXMainFormLayout GetLayoutType() const { return FLayoutType; }
  // Announces niConfigChangedMFLayout; this object never reads a file of its
  // own, so a layout read with the user settings is announced too.
  void SetLayoutType(TQXMainFormLayout value);

  int32_t Cloud = 100;
  int32_t Detail = 0;
  int32_t List = 0;
  int32_t Tree = 0;

 private:
  // Kept private so that no code can change the layout without passing through StoreNotifying.
  TQXMainFormLayout FLayoutType = TQXMainFormLayout::mflTreeLeftListBottomDetail;
};

class TQXConfigConfirms : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  bool FolderDelete = true;
};

// Without declared defaults; each owner gives its own initial values.
class TQXConfigTagsCloud : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  // There is no default constructor, so every owner must pick the initial visibility and sort
  // order, as TQXConfigDlgLabelsEditor does below.
  TQXConfigTagsCloud(bool hideUnrelated, TQXTagsCloudSortType sortType)
      : HideUnrelated(hideUnrelated), SortType(sortType) {}

  bool HideUnrelated;
  TQXTagsCloudSortType SortType;
};

class TQXConfigDlgLabelsEditor : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string FormStates;
  TQXConfigTagsCloud TagsCloud{false, TQXTagsCloudSortType::tcstByFrequency};
};

class TQXConfigFrmSearchNormal : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string Fields;
  std::u16string MetaTemplate;
  bool MetaTemplateLimit = false;
};

class TQXDetailViewLayout : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  int32_t FirstColumn = 400;
  int32_t SecondColumn = 300;
};

class TQXConfigDetailView : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  int32_t ActivePage = 0;
  TViewStyle AttachView = TViewStyle::vsIcon;
  TViewStyle FolderView = TViewStyle::vsIcon;
  // A complete note-editor configuration, including its nested Equation and Speller, owned by the
  // detail view.
  TQXConfigNoteEditor NoteEditor;
  bool ReadOnly = true;
  bool RelEditorReadOnly = false;
  TQXDetailViewLayout DetailViewLayout;
};

class TQXConfigPreview : public TQXListsConfig {
  QX_PERSISTENT_CLASS()

 public:
  // The pane's history of output style names.
  TStringList& History() { return FHistory; }

  std::u16string FontName;
  int32_t FontSize = 0;
  bool UseFontName = false;
  bool UseFontSize = false;
  std::u16string _Histories;

 protected:
  // Returns a new one-element vector on each call, pairing _Histories with FHistory.
  std::vector<TListText> ListTexts() override { return {{&_Histories, &FHistory}}; }

 private:
  // The list itself is not a persisted property. It reaches the file only through _Histories.
  TStringList FHistory;
};

class TQXConfigDlgRefImport : public TQXListsConfig {
  QX_PERSISTENT_CLASS()

 public:
  TStringList& FilterNames() { return FFilterNames; }

  bool AutoClose = true;
  std::u16string DefaultValues;
  bool DefaultValuesOverwrite = false;
  bool EncodingAutoDetect = true;
  std::u16string EncodingMore;
  TQXFileEncodingType EncodingType = TQXFileEncodingType::fetANSI;
  std::u16string FileName;
  bool FromClipboard = false;
  bool ViewMore = false;
  std::u16string _FilterNames;

 protected:
  std::vector<TListText> ListTexts() override { return {{&_FilterNames, &FFilterNames}}; }

 private:
  TStringList FFilterNames;
};

class TQXConfigDlgRefImportFile : public TQXListsConfig {
  QX_PERSISTENT_CLASS()

 public:
  TStringList& DefaultValuesList() { return FDefaultValuesList; }

  std::u16string DefaultValues;
  bool DefaultValuesOverwrite = false;
  bool DirIncSub = true;
  bool DontRecognize = false;
  bool DontUpdate = false;
  std::u16string TemplateName;
  bool ViewMore = false;

 protected:
  // Here the companion text is DefaultValues itself, not a separate underscore property.
  std::vector<TListText> ListTexts() override { return {{&DefaultValues, &FDefaultValuesList}}; }

 private:
  TStringList FDefaultValuesList;
};

class TQXConfigDlgAttachLinker : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  bool DirIncSub = false;
  std::u16string DirPath;
  bool FilesAll = false;
  std::u16string FilesMasks;
  int32_t Threshold = 0;
  bool ViewMore = false;
};

class TQXConfigDlgAttachMgr : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  int32_t ActivePageIndex = 0;
  TLinkOperationType LinkOperationType = TLinkOperationType::loRepair;
  std::u16string RepairSearchDir;
  TAttachRepairCondition RepairCondition = TAttachRepairCondition::arcAttachDir;
  // The only string field in this class with a non-empty initial value.
  std::u16string RFField = u"title";
  std::u16string RFFields;
  int32_t RFFieldMode = 0;
  int32_t RFFieldTitleSimple = 0;
  int32_t RFMultipleMode = 1;
  int32_t RFNumDigits = 2;
  int32_t RFNumMode = 2;
  int32_t RFSingleMode = 0;
};

class TQXConfigFindDupParams : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  bool CaseInsensitive = true;
  bool IgnorePunctuation = false;
  int32_t SimilarRate = 100;
};

class TQXConfigDlgFindDup : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  bool CateConstraintCheck = true;
  std::u16string Fields;
  TQXConfigFindDupParams FindDupParams;
};

class TQXConfigDlgBatchReplace : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string FieldEdit;
  std::u16string FieldFind;
  bool FindCase = false;
  bool FindRegex = false;
  bool FindWhole = false;
};

class TQXConfigDlgRefExport : public TQXListsConfig {
  QX_PERSISTENT_CLASS()

 public:
  TStringList& CustomExportNames() { return FCustomExportNames; }

  bool ToClipBoard = false;
  std::u16string _CustomExportStyleNames;
  bool EncodeBOM = true;
  TQXFileEncodingType EncodeType = TQXFileEncodingType::fetUnicode;
  std::u16string FileName;
  std::u16string StyleName;

 protected:
  std::vector<TListText> ListTexts() override { return {{&_CustomExportStyleNames, &FCustomExportNames}}; }

 private:
  TStringList FCustomExportNames;
};

class TQXConfigEditionInfo : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  // The organisation code of the installation; empty for an ordinary one.
  std::u16string VolumeCode;
};

}  // namespace corvela

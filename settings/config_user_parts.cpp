/*
 * Builds the persisted-property descriptions for the user-settings sub-objects declared in the
 * header, and the load and save hooks of the settings objects that keep string lists. Each
 * StaticClassInfo builds one TClassInfo the first time it is called and returns that same instance
 * afterwards. The description names the class, its parent description and its properties in order.
 * Nested settings objects are listed as Object entries, so an owner's description leads on to
 * theirs. Enum properties pair a field with one of the name tables below, and give their default
 * as an ordinal through Ord. TQXListsConfig subclasses copy each list into its companion text
 * before saving and back into the list after loading.
 */
#include "settings/config_user_parts.h"

namespace corvela {
namespace {

// Each table lists the names in the same order as the enumerators of the matching enum in the
// header, so position i names the enumerator whose Ord is i. For example, kViewStyles[3] is
// u"vsReport" and Ord(TViewStyle::vsReport) is 3. Keep both orders in step when either one
// changes.
const TEnumType kViewStyles{{u"vsIcon", u"vsSmallIcon", u"vsList", u"vsReport"}};
const TEnumType kItemEditorViews{{u"ievNormal", u"ievCompress"}};
const TEnumType kEQSizes{{u"eqsTiny", u"eqsSmall", u"eqsNormal", u"eqsLarge", u"eqsHuge"}};
const TEnumType kEQTypes{{u"eqtLatex", u"eqtMathType"}};
const TEnumType kMainFormLayouts{
    {u"mflTreeLeftListBottomDetail", u"mflTreeLeftDetailBottomList", u"mflTreeLeftListRightDetail"}};
const TEnumType kTagsCloudSortTypes{{u"tcstByNameNoCase", u"tcstByName", u"tcstByFrequency"}};
const TEnumType kFileEncodingTypes{{u"fetANSI", u"fetUnicode", u"fetBigEndian", u"fetUTF8"}};
const TEnumType kLinkOperationTypes{{u"loRepair", u"loArrange"}};
const TEnumType kAttachRepairConditions{{u"arcAttachDir", u"arcSpecialDir", u"arcAssignedDir"}};

// Turns an enum class value into the plain ordinal that the Enum entries take as their default.
// For example, Ord(TEQSize::eqsNormal) is 2, and kEQSizes holds u"eqsNormal" at position 2.
template <class E>
constexpr int32_t Ord(E value) {
  return static_cast<int32_t>(value);
}

// Parent description for every class here that derives directly from TQXCustomConfig. The editor
// subclasses pass TQXConfigItemEditor's description instead.
const TClassInfo* Base() { return &TQXCustomConfig::StaticClassInfo(); }

}  // namespace

// The base load runs first, so the companion text properties already hold the file's values when
// each list takes its lines from them.
void TQXListsConfig::DoAfterLoad() {
  TQXCustomConfig::DoAfterLoad();
  for (const TListText& pair : ListTexts()) pair.List->SetText(*pair.Text);
}

// The lists are written into their texts before the base save runs, so the file gets the current
// list contents rather than the texts from the last load.
void TQXListsConfig::DoBeforeSave() {
  for (const TListText& pair : ListTexts()) *pair.Text = pair.List->Text();
  TQXCustomConfig::DoBeforeSave();
}

const TClassInfo& TQXConfigEquation::StaticClassInfo() {
  using T = TQXConfigEquation;
  // A function-local static is initialised only once, even when several threads make the first
  // call together. Every later call returns a reference to this same object.
  static const TClassInfo info(u"TQXConfigEquation", Base(), {
      Bool(u"CopyTexOnly", &T::CopyTexOnly),
      Str(u"EditorFontName", &T::EditorFontName),
      Int(u"EditorFontSize", &T::EditorFontSize, 10),
      Enum(u"Size", &T::Size, kEQSizes, Ord(TEQSize::eqsNormal)),
      Enum(u"EQType", &T::EQType, kEQTypes, Ord(TEQType::eqtLatex)),
  });
  return info;
}

const TClassInfo& TQXConfigSpeller::StaticClassInfo() {
  using T = TQXConfigSpeller;
  static const TClassInfo info(u"TQXConfigSpeller", Base(), {
      Bool(u"IgnoreAllCaps", &T::IgnoreAllCaps, true),
      Bool(u"IgnoreMixedDigits", &T::IgnoreMixedDigits, true),
      Bool(u"IgnoreRomanNumeral", &T::IgnoreRomanNumeral, true),
      Int(u"Language", &T::Language, 1033),
      Bool(u"LiveCheck", &T::LiveCheck, true),
      Bool(u"SuggestFromUserDict", &T::SuggestFromUserDict, true),
      Str(u"UserDict", &T::UserDict),
  });
  return info;
}

const TClassInfo& TQXConfigItemEditor::StaticClassInfo() {
  using T = TQXConfigItemEditor;
  static const TClassInfo info(u"TQXConfigItemEditor", Base(), {
      Int(u"ActivePanel", &T::ActivePanel, 0),
      Enum(u"AttachView", &T::AttachView, kViewStyles, Ord(TViewStyle::vsIcon)),
      Str(u"DefaultTemplate", &T::DefaultTemplate),
      Enum(u"View", &T::View, kItemEditorViews, Ord(TItemEditorView::ievNormal)),
  });
  return info;
}

const TClassInfo& TQXConfigNoteEditor::StaticClassInfo() {
  using T = TQXConfigNoteEditor;
  // The parent is TQXConfigItemEditor's description rather than Base(), so the note editor's
  // properties extend the four item-editor ones: ActivePanel, AttachView, DefaultTemplate and
  // View.
  static const TClassInfo info(u"TQXConfigNoteEditor", &TQXConfigItemEditor::StaticClassInfo(), {
      Int(u"BackgroundColor", &T::BackgroundColor, 536870911),
      Object(u"Equation", &T::Equation),
      Int(u"FontColor", &T::FontColor, -16777208),
      Int(u"FontBackgroundColor", &T::FontBackgroundColor, -16777211),
      Int(u"HilightColor", &T::HilightColor, 40191),
      Str(u"NewNoteFontName", &T::NewNoteFontName),
      Int(u"NewNoteFontSize", &T::NewNoteFontSize, 21),
      Int(u"PanelWidth", &T::PanelWidth),
      Bool(u"SmartIndent", &T::SmartIndent),
      Int(u"SpacesInTab", &T::SpacesInTab, 0),
      Object(u"Speller", &T::Speller),
      Str(u"DefaultCategory", &T::DefaultCategory),
      Bool(u"NoteNavigateInLeft", &T::NoteNavigateInLeft, true),
  });
  return info;
}

const TClassInfo& TQXConfigRefEditor::StaticClassInfo() {
  using T = TQXConfigRefEditor;
  // Both this class and TQXConfigMindEditor declare their own AutoCorrectNames and UseStyleEditor.
  // They share only the item-editor part through the parent description.
  static const TClassInfo info(u"TQXConfigRefEditor", &TQXConfigItemEditor::StaticClassInfo(), {
      Bool(u"AutoCorrectNames", &T::AutoCorrectNames, true),
      Bool(u"UseStyleEditor", &T::UseStyleEditor, true),
  });
  return info;
}

const TClassInfo& TQXConfigMindEditor::StaticClassInfo() {
  using T = TQXConfigMindEditor;
  static const TClassInfo info(u"TQXConfigMindEditor", &TQXConfigItemEditor::StaticClassInfo(), {
      Bool(u"AutoCorrectNames", &T::AutoCorrectNames, true),
      Bool(u"UseStyleEditor", &T::UseStyleEditor, true),
  });
  return info;
}

const TClassInfo& TQXConfigUserInfo::StaticClassInfo() {
  using T = TQXConfigUserInfo;
  static const TClassInfo info(u"TQXConfigUserInfo", Base(), {
      Bool(u"AsNoteAuthor", &T::AsNoteAuthor),
      Str(u"Name", &T::Name),
  });
  return info;
}

const TClassInfo& TQXConfigFormLayout::StaticClassInfo() {
  using T = TQXConfigFormLayout;
  static const TClassInfo info(u"TQXConfigFormLayout", Base(), {
      Int(u"Cloud", &T::Cloud, 100),
      Int(u"Detail", &T::Detail),
      Int(u"List", &T::List),
      Enum(u"LayoutType", Accessors(&T::GetLayoutType, &T::SetLayoutType), kMainFormLayouts,
           Ord(TQXMainFormLayout::mflTreeLeftListBottomDetail)),
      Int(u"Tree", &T::Tree),
  });
  return info;
}

void TQXConfigFormLayout::SetLayoutType(TQXMainFormLayout value) {
  // Does nothing when the value is unchanged. Otherwise it stores the value and announces
  // niConfigChangedMFLayout, unless this object reports that it is loading.
  StoreNotifying(*this, FLayoutType, value, TNotifierID::niConfigChangedMFLayout);
}

const TClassInfo& TQXConfigConfirms::StaticClassInfo() {
  using T = TQXConfigConfirms;
  static const TClassInfo info(u"TQXConfigConfirms", Base(), {
      Bool(u"FolderDelete", &T::FolderDelete, true),
  });
  return info;
}

const TClassInfo& TQXConfigTagsCloud::StaticClassInfo() {
  using T = TQXConfigTagsCloud;
  static const TClassInfo info(u"TQXConfigTagsCloud", Base(), {
      Bool(u"HideUnrelated", &T::HideUnrelated),
      Enum(u"SortType", &T::SortType, kTagsCloudSortTypes),
  });
  return info;
}

const TClassInfo& TQXConfigDlgLabelsEditor::StaticClassInfo() {
  using T = TQXConfigDlgLabelsEditor;
  static const TClassInfo info(u"TQXConfigDlgLabelsEditor", Base(), {
      Str(u"FormStates", &T::FormStates),
      Object(u"TagsCloud", &T::TagsCloud),
  });
  return info;
}

const TClassInfo& TQXConfigFrmSearchNormal::StaticClassInfo() {
  using T = TQXConfigFrmSearchNormal;
  static const TClassInfo info(u"TQXConfigFrmSearchNormal", Base(), {
      Str(u"Fields", &T::Fields),
      Str(u"MetaTemplate", &T::MetaTemplate),
      Bool(u"MetaTemplateLimit", &T::MetaTemplateLimit, false),
  });
  return info;
}

const TClassInfo& TQXDetailViewLayout::StaticClassInfo() {
  using T = TQXDetailViewLayout;
  static const TClassInfo info(u"TQXDetailViewLayout", Base(), {
      Int(u"FirstColumn", &T::FirstColumn),
      Int(u"SecondColumn", &T::SecondColumn),
  });
  return info;
}

const TClassInfo& TQXConfigDetailView::StaticClassInfo() {
  using T = TQXConfigDetailView;
  static const TClassInfo info(u"TQXConfigDetailView", Base(), {
      Int(u"ActivePage", &T::ActivePage, 0),
      Enum(u"AttachView", &T::AttachView, kViewStyles, Ord(TViewStyle::vsIcon)),
      Enum(u"FolderView", &T::FolderView, kViewStyles, Ord(TViewStyle::vsIcon)),
      Object(u"NoteEditor", &T::NoteEditor),
      Bool(u"ReadOnly", &T::ReadOnly, true),
      Bool(u"RelEditorReadOnly", &T::RelEditorReadOnly, false),
      Object(u"DetailViewLayout", &T::DetailViewLayout),
  });
  return info;
}

const TClassInfo& TQXConfigPreview::StaticClassInfo() {
  using T = TQXConfigPreview;
  static const TClassInfo info(u"TQXConfigPreview", Base(), {
      Str(u"FontName", &T::FontName),
      Int(u"FontSize", &T::FontSize),
      Bool(u"UseFontName", &T::UseFontName),
      Bool(u"UseFontSize", &T::UseFontSize),
      Str(u"_Histories", &T::_Histories),
  });
  return info;
}

const TClassInfo& TQXConfigDlgRefImport::StaticClassInfo() {
  using T = TQXConfigDlgRefImport;
  static const TClassInfo info(u"TQXConfigDlgRefImport", Base(), {
      Bool(u"AutoClose", &T::AutoClose, false),
      Str(u"DefaultValues", &T::DefaultValues),
      Bool(u"DefaultValuesOverwrite", &T::DefaultValuesOverwrite),
      Bool(u"EncodingAutoDetect", &T::EncodingAutoDetect, true),
      Str(u"EncodingMore", &T::EncodingMore),
      Enum(u"EncodingType", &T::EncodingType, kFileEncodingTypes, Ord(TQXFileEncodingType::fetANSI)),
      Str(u"FileName", &T::FileName),
      Bool(u"FromClipboard", &T::FromClipboard, false),
      Bool(u"ViewMore", &T::ViewMore, false),
      Str(u"_FilterNames", &T::_FilterNames),
  });
  return info;
}

const TClassInfo& TQXConfigDlgRefImportFile::StaticClassInfo() {
  using T = TQXConfigDlgRefImportFile;
  static const TClassInfo info(u"TQXConfigDlgRefImportFile", Base(), {
      Str(u"DefaultValues", &T::DefaultValues),
      Bool(u"DefaultValuesOverwrite", &T::DefaultValuesOverwrite),
      Bool(u"DirIncSub", &T::DirIncSub, true),
      Bool(u"DontRecognize", &T::DontRecognize),
      Bool(u"DontUpdate", &T::DontUpdate),
      Str(u"TemplateName", &T::TemplateName),
      Bool(u"ViewMore", &T::ViewMore),
  });
  return info;
}

const TClassInfo& TQXConfigDlgAttachLinker::StaticClassInfo() {
  using T = TQXConfigDlgAttachLinker;
  static const TClassInfo info(u"TQXConfigDlgAttachLinker", Base(), {
      Bool(u"DirIncSub", &T::DirIncSub, false),
      Str(u"DirPath", &T::DirPath),
      Bool(u"FilesAll", &T::FilesAll, false),
      Str(u"FilesMasks", &T::FilesMasks),
      Int(u"Threshold", &T::Threshold),
      Bool(u"ViewMore", &T::ViewMore, false),
  });
  return info;
}

const TClassInfo& TQXConfigDlgAttachMgr::StaticClassInfo() {
  using T = TQXConfigDlgAttachMgr;
  static const TClassInfo info(u"TQXConfigDlgAttachMgr", Base(), {
      Int(u"ActivePageIndex", &T::ActivePageIndex, 0),
      Enum(u"LinkOperationType", &T::LinkOperationType, kLinkOperationTypes, Ord(TLinkOperationType::loRepair)),
      Str(u"RepairSearchDir", &T::RepairSearchDir),
      Enum(u"RepairCondition", &T::RepairCondition, kAttachRepairConditions),
      Str(u"RFField", &T::RFField),
      Str(u"RFFields", &T::RFFields),
      Int(u"RFFieldMode", &T::RFFieldMode, 0),
      Int(u"RFFieldTitleSimple", &T::RFFieldTitleSimple, 0),
      Int(u"RFMultipleMode", &T::RFMultipleMode, 1),
      Int(u"RFNumDigits", &T::RFNumDigits, 2),
      Int(u"RFNumMode", &T::RFNumMode, 2),
      Int(u"RFSingleMode", &T::RFSingleMode, 0),
  });
  return info;
}

const TClassInfo& TQXConfigFindDupParams::StaticClassInfo() {
  using T = TQXConfigFindDupParams;
  static const TClassInfo info(u"TQXConfigFindDupParams", Base(), {
      Bool(u"CaseInsensitive", &T::CaseInsensitive, false),
      Bool(u"IgnorePunctuation", &T::IgnorePunctuation, false),
      Int(u"SimilarRate", &T::SimilarRate, 100),
  });
  return info;
}

const TClassInfo& TQXConfigDlgFindDup::StaticClassInfo() {
  using T = TQXConfigDlgFindDup;
  static const TClassInfo info(u"TQXConfigDlgFindDup", Base(), {
      Bool(u"CateConstraintCheck", &T::CateConstraintCheck, true),
      Str(u"Fields", &T::Fields),
      Object(u"FindDupParams", &T::FindDupParams),
  });
  return info;
}

const TClassInfo& TQXConfigDlgBatchReplace::StaticClassInfo() {
  using T = TQXConfigDlgBatchReplace;
  static const TClassInfo info(u"TQXConfigDlgBatchReplace", Base(), {
      Str(u"FieldEdit", &T::FieldEdit),
      Str(u"FieldFind", &T::FieldFind),
      Bool(u"FindCase", &T::FindCase),
      Bool(u"FindRegex", &T::FindRegex),
      Bool(u"FindWhole", &T::FindWhole),
  });
  return info;
}

const TClassInfo& TQXConfigDlgRefExport::StaticClassInfo() {
  using T = TQXConfigDlgRefExport;
  static const TClassInfo info(u"TQXConfigDlgRefExport", Base(), {
      Bool(u"ToClipBoard", &T::ToClipBoard),
      Str(u"_CustomExportStyleNames", &T::_CustomExportStyleNames),
      Bool(u"EncodeBOM", &T::EncodeBOM, true),
      Enum(u"EncodeType", &T::EncodeType, kFileEncodingTypes),
      Str(u"FileName", &T::FileName),
      Str(u"StyleName", &T::StyleName),
  });
  return info;
}

const TClassInfo& TQXConfigEditionInfo::StaticClassInfo() {
  static const TClassInfo info(u"TQXConfigEditionInfo", Base(), {
      Str(u"VolumeCode", &TQXConfigEditionInfo::VolumeCode),
  });
  return info;
}

}  // namespace corvela

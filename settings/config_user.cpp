/*
 * Defines how the per-user settings are stored and keeps the one process-wide object.
 * StaticClassInfo lists the stored fields; some of them are reached through getters and setters
 * that announce changes. DoBeforeLoad renames elements from older files in the document before the
 * fields are read. DoAfterLoad then replaces unusable values, and ListTexts pairs persisted texts
 * with their working lists for the base class. The item-type lookups choose among per-type
 * members, and ConfigUser publishes the object only once its Load has returned.
 */
#include "settings/config_user.h"

#include <initializer_list>
#include <utility>

#include "persistence/data_folders.h"
#include "platform/files.h"
#include "util/exception.h"
#include "util/format.h"
#include "util/translate.h"

namespace corvela {
namespace {

std::unique_ptr<TQXConfigUser> gConfigUser;

// The names follow the enumerators' order; the registrations below give their defaults as those
// enumerators' integer values.
const TEnumType kToolbarIconStyles{{u"tisBig", u"tisSmall"}};
const TEnumType kCloseSets{{u"csClose", u"csMiniMize", u"csTrayIcon"}};

// Older files kept the preview panes under other names, with their style
// histories beside them. The reader takes the first element of a name, so an
// element appended behind a current one changes nothing.
void MigratePreview(TXmlNode settings, std::u16string_view oldName, std::u16string_view name,
                    std::u16string_view historyName, std::u16string_view defaultHistory) {
  // An old-named pane is renamed where it stands, so its contents carry over under the current
  // name.
  TXmlNode pane = FindChild(settings, oldName);
  if (pane) {
    RenameElement(pane, name);
  } else {
    pane = AddChildElement(settings, name);
  }
  const TXmlNode history = FindChild(settings, historyName);
  // The pane's history comes from the sibling history element when the file has one, else from
  // `defaultHistory`. For the preview pane that default is "Author-Date", the value DoAfterLoad
  // also supplies.
  SetElementText(AddChildElement(pane, u"_Histories"), history ? ElementText(history) : defaultHistory);
}

// The full-text index lives below the user's documents; with no documents
// folder to name, no folder is made up.
std::u16string DefaultFullIndexPath() {
  const std::u16string documents = GetDocumentsPath();
  // The empty result leaves `FullIndexPath` empty, so each later load tries again to find a
  // documents folder.
  if (documents.empty()) return u"";
  std::u16string path = documents;
  // With documents folder "D" and "/" as the delimiter, the path is "D/Corvela/IndexData".
  for (const char16_t* part : {u"Corvela", u"IndexData"}) path.append(1, platform::kPathDelim).append(part);
  return path;
}

template <class T>
T* ByItemType(TItemType itemType, std::initializer_list<std::pair<TItemType, T*>> objects) {
  // A linear scan: the first pair with a matching type wins, and no match gives null.
  for (const auto& [type, object] : objects)
    if (type == itemType) return object;
  return nullptr;
}

// Takes over `editor` as the editor held in `held`, when it is of that class.
template <class E>
void ReplaceEditor(std::unique_ptr<E>& held, std::unique_ptr<TQXConfigItemEditor>& editor, TItemType itemType) {
  // A null editor also fails this cast, so null is rejected as well; the editors held thus stay
  // non-null.
  if (!dynamic_cast<E*>(editor.get()))
    throw Exception(Format(Translate(u"The editor settings do not fit item type %d"), {static_cast<int>(itemType)}));
  // Ownership moves from `editor` into `held`, and the editor held before is destroyed.
  held.reset(static_cast<E*>(editor.release()));
}

}  // namespace

const TClassInfo& TQXConfigUser::StaticClassInfo() {
  using T = TQXConfigUser;
  // Entries given Accessors are read and written through the Get/Set pair instead of the field.
  // Loading those entries therefore goes through StoreNotifying.
  static const TClassInfo info(u"TQXConfigUser", &TQXCustomConfig::StaticClassInfo(), {
      Bool(u"AutoFindDupDuringImport", &T::AutoFindDupDuringImport, false),
      Bool(u"AutoRenameWhenAddAttachFile", &T::AutoRenameWhenAddAttachFile, false),
      Int(u"BuildNumOfAppliedDefaultSettings", &T::BuildNumOfAppliedDefaultSettings, 0),
      Bool(u"CarsiLogin", &T::CarsiLogin, true),
      Bool(u"ConfirmDeleteFile", &T::ConfirmDeleteFile, true),
      Object(u"Confirms", &T::Confirms),
      Bool(u"CopyItemWithRelations", &T::CopyItemWithRelations, true),
      Bool(u"DeleteFileWhenDeleteItem", &T::DeleteFileWhenDeleteItem, false),
      Object(u"DlgAttachLinker", &T::DlgAttachLinker),
      Object(u"DlgAttachMgr", &T::DlgAttachMgr),
      Object(u"DlgFindDup", &T::DlgFindDup),
      Object(u"DlgLabelsEditor", &T::DlgLabelsEditor),
      Object(u"DlgRefImport", &T::DlgRefImport),
      Object(u"DlgRefImportFile", &T::DlgRefImportFile),
      Object(u"DlgRefExport", &T::DlgRefExport),
      Object(u"EditionInfo", &T::EditionInfo),
      Bool(u"IsAutoCheckCfgUpdateEx", &T::IsAutoCheckCfgUpdateEx, true),
      Bool(u"IsAutoCheckUpdate", &T::IsAutoCheckUpdate),
      Bool(u"IsFirstRun", &T::IsFirstRun, false),
      Bool(u"IsOpenLastLibraries", &T::IsOpenLastLibraries, true),
      Str(u"LibraryLastInUse", &T::LibraryLastInUse),
      Object(u"MainFormLayout", &T::MainFormLayout),
      Bool(u"MainFormMinToTray", Accessors(&T::GetMainFormMinToTray, &T::SetMainFormMinToTray), false),
      Bool(u"MainFormShowLibFileName", Accessors(&T::GetMainFormShowLibFileName, &T::SetMainFormShowLibFileName),
           false),
      Str(u"MainFormStates", &T::MainFormStates),
      Enum(u"ToolbarIconStyle", Accessors(&T::GetToolbarIconStyle, &T::SetToolbarIconStyle), kToolbarIconStyles,
           static_cast<int32_t>(TQXToolbarIconStyle::tisBig)),
      Bool(u"ToolbarSearchInTop", Accessors(&T::GetToolbarSearchInTop, &T::SetToolbarSearchInTop), false),
      Str(u"MenuDIY", Accessors(&T::GetMenuDIY, &T::SetMenuDIY)),
      Bool(u"MoveAttachFileWhenModifyItem", &T::MoveAttachFileWhenModifyItem, true),
      Bool(u"NewLibraryWizard", &T::NewLibraryWizard, true),
      Object(u"NoteEditor", &T::FNoteEditor),
      Int(u"OnlineSearchPageSize", &T::OnlineSearchPageSize, 10),
      Object(u"PreviewPreview", &T::PreviewPreview),
      Object(u"PreviewSummary", &T::PreviewSummary),
      Int(u"ProxyCfgUpdate", &T::ProxyCfgUpdate, -1),
      Int(u"ProxyFulltext", &T::ProxyFulltext, -1),
      Int(u"ProxyOnlineSearch", &T::ProxyOnlineSearch, kSystemProxy),
      Object(u"RefEditor", &T::FRefEditor),
      Int(u"SearchMaxMRS", &T::SearchMaxMRS, 5),
      Str(u"ServerSelected", &T::ServerSelected),
      Object(u"TagsCloud", &T::TagsCloud),
      Str(u"ThemeName", &T::ThemeName),
      Object(u"UserInfo", &T::UserInfo),
      Str(u"_ConnectionRecent", &T::_ConnectionRecent),
      Object(u"_DetailViewNote", &T::_DetailViewNote),
      Object(u"_DetailViewRef", &T::_DetailViewRef),
      Object(u"_DetailViewMind", &T::_DetailViewMind),
      Object(u"_DlgBatchReplaceNote", &T::_DlgBatchReplaceNote),
      Object(u"_DlgBatchReplaceRef", &T::_DlgBatchReplaceRef),
      Object(u"_FrmSearchNormalNote", &T::_FrmSearchNormalNote),
      Object(u"_FrmSearchNormalRef", &T::_FrmSearchNormalRef),
      Str(u"_FulltextDBRecent", &T::_FulltextDBRecent),
      Str(u"_LibraryFavorite", &T::_LibraryFavorite),
      Str(u"_LibraryRecent", &T::_LibraryRecent),
      Str(u"_LibraryLast", &T::_LibraryLast),
      Bool(u"OpenLinkUseInnerBrowser", &T::OpenLinkUseInnerBrowser, false),
      Bool(u"OpenPdfUseQX", &T::OpenPdfUseQX, true),
      Str(u"UpgradeSkipVer", &T::UpgradeSkipVer),
      Bool(u"FullTextDownloadSetSkip", &T::FullTextDownloadSetSkip, false),
      Int(u"HintInterval", &T::HintInterval, 0),
      Int(u"PDFViewBackgroundColor", &T::PDFViewBackgroundColor, 536870911),
      Int(u"PDFTranslatedMemoFontSize", &T::PDFTranslatedMemoFontSize, 0),
      Bool(u"PDFTranslateIgnoreCertError", &T::PDFTranslateIgnoreCertError, false),
      Bool(u"NoteNavigateInLeft", &T::NoteNavigateInLeft, false),
      Str(u"PDFDefaultBroswer", &T::PDFDefaultBroswer),
      Str(u"WebDefaultBroswer", &T::WebDefaultBroswer),
      Str(u"PDFDefaultEdtPWD", &T::PDFDefaultEdtPWD),
      Bool(u"RemindWhenClose", &T::RemindWhenClose, true),
      Enum(u"CloseSet", &T::CloseSet, kCloseSets, static_cast<int32_t>(TCloseSet::csClose)),
      Int(u"FullIndexPort", &T::FullIndexPort, 4080),
      Str(u"FullIndexPath", &T::FullIndexPath),
      Bool(u"dpiAwareness", &T::dpiAwareness),
      Bool(u"DblClickOpenFirstAttach", &T::DblClickOpenFirstAttach, false),
      Bool(u"AutoMarkRefAsRead", &T::AutoMarkRefAsRead, true),
      Bool(u"CollapseTitleExcessSpaces", &T::CollapseTitleExcessSpaces, true),
      Str(u"AIChatModel", &T::AIChatModel),
      Str(u"AIThinkModel", &T::AIThinkModel),
      Str(u"AIDialogChatModel", &T::AIDialogChatModel),
      Str(u"AIDialogThinkModel", &T::AIDialogThinkModel),
      Bool(u"AIDialogDeepThink", &T::AIDialogDeepThink, false),
      Str(u"AIPDFChatModel", &T::AIPDFChatModel),
      Str(u"AIPDFThinkModel", &T::AIPDFThinkModel),
      Bool(u"AIPDFDeepThink", &T::AIPDFDeepThink, false),
  });
  return info;
}

// All three editors exist from construction on, so GetItemEditor and NoteEditor(), RefEditor() and
// MindEditor() never meet a null editor.
TQXConfigUser::TQXConfigUser()
    : FNoteEditor(std::make_unique<TQXConfigNoteEditor>()),
      FRefEditor(std::make_unique<TQXConfigRefEditor>()),
      FMindEditor(std::make_unique<TQXConfigMindEditor>()) {}

std::u16string TQXConfigUser::GetDefaultFileName() const { return GetConfigFilePath(u"UserConfig.dat"); }

void TQXConfigUser::SetMainFormMinToTray(bool value) {
  StoreNotifying(*this, FMainFormMinToTray, value, TNotifierID::niConfigChangedMFMinToTray);
}

void TQXConfigUser::SetMainFormShowLibFileName(bool value) {
  StoreNotifying(*this, FMainFormShowLibFileName, value, TNotifierID::niConfigChangedMFLibFile);
}

void TQXConfigUser::SetToolbarIconStyle(TQXToolbarIconStyle value) {
  StoreNotifying(*this, FToolbarIconStyle, value, TNotifierID::niConfigChangeTBIconStyle);
}

void TQXConfigUser::SetToolbarSearchInTop(bool value) {
  // This setting announces the same notifier as the icon style, so its watchers also hear of this
  // change; SetMenuDIY does the same.
  StoreNotifying(*this, FToolbarSearchInTop, value, TNotifierID::niConfigChangeTBIconStyle);
}

void TQXConfigUser::SetMenuDIY(std::u16string value) {
  StoreNotifying(*this, FMenuDIY, std::move(value), TNotifierID::niConfigChangeTBIconStyle);
}

TQXConfigDetailView* TQXConfigUser::GetDetailView(TItemType itemType) {
  // Passes the members' addresses, so callers edit the stored settings themselves.
  return ByItemType<TQXConfigDetailView>(itemType, {{TItemType::itNote, &_DetailViewNote},
                                                    {TItemType::itRef, &_DetailViewRef},
                                                    {TItemType::itMind, &_DetailViewMind}});
}

TQXConfigDlgBatchReplace* TQXConfigUser::GetDlgBatchReplace(TItemType itemType) {
  return ByItemType<TQXConfigDlgBatchReplace>(
      itemType, {{TItemType::itNote, &_DlgBatchReplaceNote}, {TItemType::itRef, &_DlgBatchReplaceRef}});
}

TQXConfigFrmSearchNormal* TQXConfigUser::GetFrmSearchNormal(TItemType itemType) {
  return ByItemType<TQXConfigFrmSearchNormal>(
      itemType, {{TItemType::itNote, &_FrmSearchNormalNote}, {TItemType::itRef, &_FrmSearchNormalRef}});
}

TQXConfigItemEditor* TQXConfigUser::GetItemEditor(TItemType itemType) {
  return ByItemType<TQXConfigItemEditor>(itemType, {{TItemType::itNote, FNoteEditor.get()},
                                                    {TItemType::itRef, FRefEditor.get()},
                                                    {TItemType::itMind, FMindEditor.get()}});
}

void TQXConfigUser::SetItemEditor(TItemType itemType, std::unique_ptr<TQXConfigItemEditor> editor) {
  // For any other type nothing is replaced, and the by-value `editor` is freed on return.
  switch (itemType) {
    case TItemType::itNote:
      return ReplaceEditor(FNoteEditor, editor, itemType);
    case TItemType::itRef:
      return ReplaceEditor(FRefEditor, editor, itemType);
    case TItemType::itMind:
      return ReplaceEditor(FMindEditor, editor, itemType);
  }
}

// Runs before the fields are read, so the reader finds the current element names.
void TQXConfigUser::DoBeforeLoad() {
  // A document without the class element has nothing to bring up to date.
  const TXmlNode settings = FindChild(SaveLoadNode(), ClassName());
  if (!settings) return;
  // For example, an old file with "PreviewFontPreview" and "StyleHistories" ends up with a
  // "PreviewPreview" element whose "_Histories" child holds the text of "StyleHistories".
  MigratePreview(settings, u"PreviewFontPreview", u"PreviewPreview", u"StyleHistories", u"Author-Date");
  MigratePreview(settings, u"PreviewFontSummary", u"PreviewSummary", u"SummaryStyle", u"Summary View");
}

void TQXConfigUser::DoAfterLoad() {
  // The base class goes first, and the values read are corrected after it.
  TQXListsConfig::DoAfterLoad();
  // Zero or a negative page size becomes 10; likewise a search limit below 1 becomes 5.
  if (OnlineSearchPageSize < 1) OnlineSearchPageSize = 10;
  if (SearchMaxMRS < 1) SearchMaxMRS = 5;
  if (PreviewPreview.History().Count() == 0) PreviewPreview.History().Add(u"Author-Date");
  if (ThemeName.empty()) ThemeName = u"Blue";
  if (FullIndexPath.empty()) FullIndexPath = DefaultFullIndexPath();
}

std::vector<TQXListsConfig::TListText> TQXConfigUser::ListTexts() {
  // Each pair joins a persisted text field with the working list of the same name.
  return {{&_LibraryRecent, &FLibraryRecent},
          {&_LibraryFavorite, &FLibraryFavorite},
          {&_LibraryLast, &FLibraryLast},
          {&_ConnectionRecent, &FConnectionRecent},
          {&_FulltextDBRecent, &FFulltextDBRecent}};
}

TQXConfigUser& ConfigUser() {
  if (!gConfigUser) {
    auto settings = std::make_unique<TQXConfigUser>();
    // The object is built in a local and stored only after Load returns, so no other call can
    // reach it through `gConfigUser` before it is loaded.
    settings->Load();
    gConfigUser = std::move(settings);
  }
  return *gConfigUser;
}

// The next ConfigUser call reads the file again into a new object.
void FreeConfigUser() { gConfigUser.reset(); }

}  // namespace corvela

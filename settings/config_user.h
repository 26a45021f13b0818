// The user settings: per-user preferences of the application's windows,
// editors and dialogs, recent and favourite libraries, the proxy chosen per
// network feature, the chosen update server and the installation's
// organisation code ("UserConfig.dat").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "persistence/collection.h"
#include "settings/config_user_parts.h"

namespace corvela {

enum class TQXToolbarIconStyle { tisBig, tisSmall };
enum class TCloseSet { csClose, csMiniMize, csTrayIcon };
enum class TItemType { itNote = 1, itRef = 2, itMind = 3 };

class TQXConfigUser : public TQXListsConfig {
  QX_PERSISTENT_CLASS()

 public:
  TQXConfigUser();

  std::u16string GetRootName() const override { return u"QXUser"; }
  std::u16string GetDefaultFileName() const override;

  // The detail view of notes, references or mind maps; null for other types.
  TQXConfigDetailView* GetDetailView(TItemType itemType);
  // The batch replace dialog and search form of notes or references; null
  // for other types.
  TQXConfigDlgBatchReplace* GetDlgBatchReplace(TItemType itemType);
  TQXConfigFrmSearchNormal* GetFrmSearchNormal(TItemType itemType);
  // `NoteEditor`, `RefEditor` or the mind map editor; null for other types.
  TQXConfigItemEditor* GetItemEditor(TItemType itemType);
  // Replaces the editor of notes, references or mind maps; an editor of
  // another class for that type raises Exception. Other types are ignored.
  void SetItemEditor(TItemType itemType, std::unique_ptr<TQXConfigItemEditor> editor);

  TQXConfigNoteEditor& NoteEditor() { return *FNoteEditor; }
  TQXConfigRefEditor& RefEditor() { return *FRefEditor; }
  TQXConfigMindEditor& MindEditor() { return *FMindEditor; }

  // Working forms of the persisted list texts.
  TStringList& LibraryRecent() { return FLibraryRecent; }
  TStringList& LibraryFavorite() { return FLibraryFavorite; }
  TStringList& LibraryLast() { return FLibraryLast; }
  TStringList& ConnectionRecent() { return FConnectionRecent; }
  TStringList& FulltextDBRecent() { return FFulltextDBRecent; }

  // Settings the application's main window watches: a change is announced
  // on the process-wide notifier, except while this object reads its file.
  bool GetMainFormMinToTray() const { return FMainFormMinToTray; }
  void SetMainFormMinToTray(bool value);
  bool GetMainFormShowLibFileName() const { return FMainFormShowLibFileName; }
  void SetMainFormShowLibFileName(bool value);
  TQXToolbarIconStyle GetToolbarIconStyle() const { return FToolbarIconStyle; }
  void SetToolbarIconStyle(TQXToolbarIconStyle value);
  bool GetToolbarSearchInTop() const { return FToolbarSearchInTop; }
  void SetToolbarSearchInTop(bool value);
  std::u16string GetMenuDIY() const { return FMenuDIY; }
  void SetMenuDIY(std::u16string value);

  // Proxy choices: an index into the proxy list; -1 and other indexes
  // outside it mean no proxy, kSystemProxy the system's proxy.
  static constexpr int32_t kSystemProxy = 2147483647;

  bool AutoFindDupDuringImport = false;
  bool AutoRenameWhenAddAttachFile = false;
  int32_t BuildNumOfAppliedDefaultSettings = 0;
  bool CarsiLogin = false;
  bool ConfirmDeleteFile = true;
  TQXConfigConfirms Confirms;
  bool CopyItemWithRelations = true;
  bool DeleteFileWhenDeleteItem = false;
  TQXConfigDlgAttachLinker DlgAttachLinker;
  TQXConfigDlgAttachMgr DlgAttachMgr;
  TQXConfigDlgFindDup DlgFindDup;
  TQXConfigDlgLabelsEditor DlgLabelsEditor;
  TQXConfigDlgRefImport DlgRefImport;
  TQXConfigDlgRefImportFile DlgRefImportFile;
  TQXConfigDlgRefExport DlgRefExport;
  TQXConfigEditionInfo EditionInfo;
  bool IsAutoCheckCfgUpdateEx = true;
  bool IsAutoCheckUpdate = false;
  bool IsFirstRun = false;
  bool IsOpenLastLibraries = true;
  std::u16string LibraryLastInUse;
  TQXConfigFormLayout MainFormLayout;
  std::u16string MainFormStates;
  bool MoveAttachFileWhenModifyItem = false;
  bool NewLibraryWizard = false;
  int32_t OnlineSearchPageSize = 10;
  TQXConfigPreview PreviewPreview;
  TQXConfigPreview PreviewSummary;
  int32_t ProxyCfgUpdate = -1;
  int32_t ProxyFulltext = -1;
  int32_t ProxyOnlineSearch = kSystemProxy;
  int32_t SearchMaxMRS = 5;
  // Host name of the update server chosen from the system settings' list.
  std::u16string ServerSelected;
  TQXConfigTagsCloud TagsCloud{true, TQXTagsCloudSortType::tcstByNameNoCase};
  std::u16string ThemeName;
  TQXConfigUserInfo UserInfo;
  std::u16string _ConnectionRecent;
  TQXConfigDetailView _DetailViewNote;
  TQXConfigDetailView _DetailViewRef;
  TQXConfigDetailView _DetailViewMind;
  TQXConfigDlgBatchReplace _DlgBatchReplaceNote;
  TQXConfigDlgBatchReplace _DlgBatchReplaceRef;
  TQXConfigFrmSearchNormal _FrmSearchNormalNote;
  TQXConfigFrmSearchNormal _FrmSearchNormalRef;
  std::u16string _FulltextDBRecent;
  std::u16string _LibraryFavorite;
  std::u16string _LibraryRecent;
  std::u16string _LibraryLast;
  bool OpenLinkUseInnerBrowser = false;
  bool OpenPdfUseQX = false;
  std::u16string UpgradeSkipVer;
  bool FullTextDownloadSetSkip = false;
  int32_t HintInterval = 0;
  int32_t PDFViewBackgroundColor = 0;
  int32_t PDFTranslatedMemoFontSize = 0;
  bool PDFTranslateIgnoreCertError = false;
  bool NoteNavigateInLeft = false;
  std::u16string PDFDefaultBroswer;
  std::u16string WebDefaultBroswer;
  std::u16string PDFDefaultEdtPWD;
  bool RemindWhenClose = false;
  TCloseSet CloseSet = TCloseSet::csClose;
  int32_t FullIndexPort = 0;
  std::u16string FullIndexPath;
  bool dpiAwareness = true;
  bool DblClickOpenFirstAttach = false;
  bool AutoMarkRefAsRead = true;
  bool CollapseTitleExcessSpaces = true;
  std::u16string AIChatModel;
  std::u16string AIThinkModel;
  std::u16string AIDialogChatModel;
  std::u16string AIDialogThinkModel;
  bool AIDialogDeepThink = false;
  std::u16string AIPDFChatModel;
  std::u16string AIPDFThinkModel;
  bool AIPDFDeepThink = false;

 protected:
  // Brings element names of older files up to date before they are read.
  void DoBeforeLoad() override;
  // Replaces values the application cannot work with by usable ones.
  void DoAfterLoad() override;
  std::vector<TListText> ListTexts() override;

 private:
  bool FMainFormMinToTray = false;
  bool FMainFormShowLibFileName = false;
  TQXToolbarIconStyle FToolbarIconStyle = TQXToolbarIconStyle::tisBig;
  bool FToolbarSearchInTop = false;
  std::u16string FMenuDIY;
  std::unique_ptr<TQXConfigNoteEditor> FNoteEditor;
  std::unique_ptr<TQXConfigRefEditor> FRefEditor;
  std::unique_ptr<TQXConfigMindEditor> FMindEditor;
  TStringList FLibraryRecent;
  TStringList FLibraryFavorite;
  TStringList FLibraryLast;
  TStringList FConnectionRecent;
  TStringList FFulltextDBRecent;
};

// The process-wide user settings, created and loaded on first call; a file
// that is missing leaves the initial values. A load that fails raises and
// keeps no object, so that the next call tries again.
TQXConfigUser& ConfigUser();
// Frees them; called by the settings module's shut-down.
void FreeConfigUser();

}  // namespace corvela

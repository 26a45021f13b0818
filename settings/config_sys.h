// The system settings: installation-wide addresses of the product's
// services, the update server list, the interface language and the revision
// of the installed configuration files ("SysConfig.dat").
#pragma once

#include <cstdint>
#include <string>

#include "persistence/collection.h"
#include "persistence/custom_config.h"

namespace corvela {

class TQXConfigSys : public TQXCustomConfig {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string GetRootName() const override { return u"QXSys"; }
  std::u16string GetDefaultFileName() const override;

  // Working forms of the persisted list texts.
  TStringList& FileExtAndFilterNameMaps() { return FFileExtAndFilterNameMaps; }
  TStringList& ServersAvailable() { return FServersAvailable; }
  TStringList& FrequentlyRefType() { return FFrequentlyRefType; }
  // `URLWebsite` up to and including the first "/" after its first ".".
  const std::u16string& URLWebsiteRoot() const { return FURLWebsiteRoot; }

  int32_t CfgFilesRevision = 0;
  std::u16string ExRptCGI;
  std::u16string ExRptReciever;
  std::u16string ExRptSenderAddr;
  std::u16string ExRptSenderUser;
  std::u16string ExRptSenderPass;
  std::u16string ExRptSenderSmtp;
  std::u16string HelpFile;
  std::u16string LangCode;
  int32_t LocaleID = 1033;
  std::u16string URLCfgFileUpdate;
  std::u16string URLCfgFileUpdateCGI;
  std::u16string URLForum;
  std::u16string URLLatestVerInfo;
  std::u16string URLOnlineHelp;
  std::u16string URLPySrv;
  std::u16string URLUXErrorReportConn;
  std::u16string URLWebsite;
  std::u16string URLGetTimestamp;
  std::u16string URLDownloadupdate;
  std::u16string URLPaperReview;
  std::u16string URLParticiple;
  std::u16string _FrequentlyRefType;
  std::u16string _FileExtAndFilterNameMaps;
  std::u16string _ServersAvailable;
  std::u16string NaviUrl;
  std::u16string URLUpgrade;
  std::u16string URLUpgrade2;
  std::u16string URLManualUpdate;
  std::u16string URLWordAddinHelp;
  std::u16string URLWordAddinFindDup;
  std::u16string LabCtrAccountID;
  std::u16string URLLab;
  std::u16string URLAI;
  std::u16string URLPDFRecognize;
  std::u16string URLTranslation;
  std::u16string TranslatePrompt;
  bool SelfFirst = false;
  std::u16string URLPDFManual;
  std::u16string URLPDFRecognizeTitle;
  std::u16string URLPDFTools;

 protected:
  void DoAfterLoad() override;
  void DoBeforeSave() override;
  // The program cannot do without these settings.
  bool RestoresMissingFile() const override { return true; }

 private:
  TStringList FFileExtAndFilterNameMaps;
  TStringList FServersAvailable;
  TStringList FFrequentlyRefType;
  std::u16string FURLWebsiteRoot;
};

// The process-wide system settings, created and loaded on first call; a
// missing file is restored from its backup (see TQXCustomConfig::Load).
TQXConfigSys& ConfigSys();
// Frees them; called by the settings module's shut-down.
void FreeConfigSys();

}  // namespace corvela

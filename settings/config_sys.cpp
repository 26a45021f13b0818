/*
 * Keeps the one process-wide system settings object and defines how it is stored. StaticClassInfo
 * lists the fields that are loaded and saved. DoAfterLoad turns three persisted texts into working
 * string lists and works out the website root, and DoBeforeSave writes the lists back into those
 * texts. ConfigSys creates and loads the object on first use, and FreeConfigSys drops it.
 */
#include "settings/config_sys.h"

#include <memory>

#include "persistence/data_folders.h"
#include "util/boot_trace.h"
#include "util/strings.h"

namespace corvela {
namespace {

std::unique_ptr<TQXConfigSys> gConfigSys;

// Any slashes before the first ".", such as those after a scheme, are skipped. For "ab.cd/ef/gh"
// the dot is at 2 and the next "/" at 5, so the result is "ab.cd/". A value with no dot, or no "/"
// after its dot, comes back whole.
std::u16string WebsiteRoot(const std::u16string& website) {
  const size_t dot = website.find(u'.');
  const size_t slash = dot == std::u16string::npos ? dot : website.find(u'/', dot);
  return slash == std::u16string::npos ? website : website.substr(0, slash + 1);
}

}  // namespace

const TClassInfo& TQXConfigSys::StaticClassInfo() {
  using T = TQXConfigSys;
  // Each entry ties the name it is stored under to a field. The chain to TQXCustomConfig's info
  // brings in the base class's fields as well.
  static const TClassInfo info(u"TQXConfigSys", &TQXCustomConfig::StaticClassInfo(), {
      Int(u"CfgFilesRevision", &T::CfgFilesRevision, 0),
      Str(u"ExRptCGI", &T::ExRptCGI),
      Str(u"ExRptReciever", &T::ExRptReciever),
      Str(u"ExRptSenderAddr", &T::ExRptSenderAddr),
      Str(u"ExRptSenderUser", &T::ExRptSenderUser),
      Str(u"ExRptSenderPass", &T::ExRptSenderPass),
      Str(u"ExRptSenderSmtp", &T::ExRptSenderSmtp),
      Str(u"HelpFile", &T::HelpFile),
      Str(u"LangCode", &T::LangCode),
      Int(u"LocaleID", &T::LocaleID),
      Str(u"URLCfgFileUpdate", &T::URLCfgFileUpdate),
      Str(u"URLCfgFileUpdateCGI", &T::URLCfgFileUpdateCGI),
      Str(u"URLForum", &T::URLForum),
      Str(u"URLLatestVerInfo", &T::URLLatestVerInfo),
      Str(u"URLOnlineHelp", &T::URLOnlineHelp),
      Str(u"URLPySrv", &T::URLPySrv),
      Str(u"URLUXErrorReportConn", &T::URLUXErrorReportConn),
      Str(u"URLWebsite", &T::URLWebsite),
      Str(u"URLGetTimestamp", &T::URLGetTimestamp),
      Str(u"URLDownloadupdate", &T::URLDownloadupdate),
      Str(u"URLPaperReview", &T::URLPaperReview),
      Str(u"URLParticiple", &T::URLParticiple),
      Str(u"_FrequentlyRefType", &T::_FrequentlyRefType),
      Str(u"_FileExtAndFilterNameMaps", &T::_FileExtAndFilterNameMaps),
      Str(u"_ServersAvailable", &T::_ServersAvailable),
      Str(u"NaviUrl", &T::NaviUrl),
      Str(u"URLUpgrade", &T::URLUpgrade),
      Str(u"URLUpgrade2", &T::URLUpgrade2),
      Str(u"URLManualUpdate", &T::URLManualUpdate),
      Str(u"URLWordAddinHelp", &T::URLWordAddinHelp),
      Str(u"URLWordAddinFindDup", &T::URLWordAddinFindDup),
      Str(u"LabCtrAccountID", &T::LabCtrAccountID),
      Str(u"URLLab", &T::URLLab),
      Str(u"URLAI", &T::URLAI),
      Str(u"URLPDFRecognize", &T::URLPDFRecognize),
      Str(u"URLTranslation", &T::URLTranslation),
      Str(u"TranslatePrompt", &T::TranslatePrompt),
      Bool(u"SelfFirst", &T::SelfFirst),
      Str(u"URLPDFManual", &T::URLPDFManual),
      Str(u"URLPDFRecognizeTitle", &T::URLPDFRecognizeTitle),
      Str(u"URLPDFTools", &T::URLPDFTools),
  });
  return info;
}

std::u16string TQXConfigSys::GetDefaultFileName() const { return GetConfigFilePath(u"SysConfig.dat"); }

void TQXConfigSys::DoAfterLoad() {
  TQXCustomConfig::DoAfterLoad();
  // The lists are rebuilt from the texts just read. `_ServersAvailable` is parsed as comma text,
  // and `_FrequentlyRefType` has each "," made a line break first, so "A,B" becomes the two
  // entries "A" and "B".
  FFileExtAndFilterNameMaps.SetText(Trim(_FileExtAndFilterNameMaps));
  FServersAvailable.SetCommaText(Trim(_ServersAvailable));
  FFrequentlyRefType.SetText(StringReplace(Trim(_FrequentlyRefType), u",", u"\r\n"));
  // Worked out again on each load, so it follows a changed `URLWebsite` only after the next Load.
  FURLWebsiteRoot = WebsiteRoot(URLWebsite);
}

void TQXConfigSys::DoBeforeSave() {
  // The lists go back into their texts before the base class saves, so the file gets the lists'
  // current contents and not the text last loaded.
  _FileExtAndFilterNameMaps = FFileExtAndFilterNameMaps.Text();
  _ServersAvailable = FServersAvailable.CommaText();
  _FrequentlyRefType = StringReplace(FFrequentlyRefType.Text(), u"\r\n", u",");
  TQXCustomConfig::DoBeforeSave();
}

TQXConfigSys& ConfigSys() {
  if (gConfigSys) return *gConfigSys;
  WriteBootTrace(u"before ConfigSys");
  gConfigSys = std::make_unique<TQXConfigSys>();
  gConfigSys->Load();
  WriteBootTrace(u"after ConfigSys");
  return *gConfigSys;
}

// The next ConfigSys call builds and loads a fresh object from the file.
void FreeConfigSys() { gConfigSys.reset(); }

}  // namespace corvela

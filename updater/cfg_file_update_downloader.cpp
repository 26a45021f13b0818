#include "updater/cfg_file_update_downloader.h"

#include "net/url.h"
#include "updater/update_endpoint.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/translate.h"

namespace corvela {
namespace {

constexpr int kNotFound = 404;

std::u16string Decimal(int64_t value) { return Format(u"%d", {value}); }

}  // namespace

bool IsLangSpecificFile(std::u16string_view fileName) {
  for (std::u16string_view name : {u"SysConfig.dat", u"FieldDefsTrans.dat", u"ConfigsTrans.dat", u"ZWWebSyncSys.dat"})
    if (SameText(fileName, name)) return true;
  return false;
}

std::u16string LangSpecificFileName(std::u16string_view fileName, std::u16string_view langCode) {
  if (langCode.empty()) return std::u16string(fileName);
  const size_t dot = fileName.rfind(u'.');
  const std::u16string_view extension = dot == std::u16string_view::npos ? u"" : fileName.substr(dot);
  const std::u16string_view stem = fileName.substr(0, fileName.size() - extension.size());
  std::u16string name(stem.substr(stem.find_last_of(u"\\/") + 1));
  return name.append(u"_").append(langCode).append(extension);
}

TCfgFileUpdateDownloader::TCfgFileUpdateDownloader(TQXConfigCfgFileUpdate& config) : FConfig(config) {}

TCfgFileUpdateDownloader::~TCfgFileUpdateDownloader() = default;

std::unique_ptr<TCfgFileUpdateHttp> TCfgFileUpdateDownloader::CreateHttp() {
  return std::make_unique<TCfgFileUpdateHttp>();
}

TCfgFileUpdateHttp& TCfgFileUpdateDownloader::Http() {
  if (!FHttp) FHttp = CreateHttp();
  return *FHttp;
}

std::u16string TCfgFileUpdateDownloader::ListRequestURL(int32_t revision) const {
  std::u16string url = UpdateBaseURL() + UpdateCGIPath() + u"lastrevision=" + Decimal(revision);
  // The codes go as they are: the server expects them unencoded.
  if (!LangCode.empty()) url.append(u"&lang=").append(LangCode);
  if (!VolCode.empty()) url.append(u"&vol=").append(VolCode);
  if (BuildNum > 0) url.append(u"&build=").append(Decimal(BuildNum));
  return url;
}

std::u16string TCfgFileUpdateDownloader::InfoRequestURL(std::u16string_view relativeFile) const {
  return UpdateBaseURL() + UpdateCGIPath() + u"filename=" + EncodeURLParam(relativeFile);
}

std::u16string TCfgFileUpdateDownloader::FileRequestURL(const TQXConfigCfgFileUpdateEntry& entry) const {
  const std::u16string name =
      IsLangSpecificFile(entry.FileName()) ? LangSpecificFileName(entry.FileName(), LangCode) : entry.FileName();
  const std::u16string relative = StringReplace(entry.Path + EncodeURLParam(name), u"\\", u"/");
  return UpdateBaseURL() + relative + u".r" + Decimal(entry.Revision);
}

std::string TCfgFileUpdateDownloader::RequestData(std::u16string_view url) {
  Http().Get(url);
  return Http().Result();
}

std::string TCfgFileUpdateDownloader::FetchOrNotFound(std::u16string_view url, std::u16string_view what) {
  std::string body = RequestData(url);
  if (Http().StatusCode() == kNotFound)
    throw ECfgFileUpdateDownloader(Format(Translate(u"%s not found on server"), {what}));
  return body;
}

std::string TCfgFileUpdateDownloader::FetchListData(int32_t revision) {
  return FetchOrNotFound(ListRequestURL(revision), u"Info file");
}

std::string TCfgFileUpdateDownloader::FetchInfoData(std::u16string_view relativeFile) {
  return FetchOrNotFound(InfoRequestURL(relativeFile), u"Info file");
}

std::string TCfgFileUpdateDownloader::FetchFileData(const TQXConfigCfgFileUpdateEntry& entry) {
  return FetchOrNotFound(FileRequestURL(entry), entry.FileName());
}

}  // namespace corvela

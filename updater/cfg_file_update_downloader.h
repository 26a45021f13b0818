// The update downloader: fetches the update list and the changed files of
// a run from the update server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "updater/cfg_file_update_http.h"
#include "updater/records/cfg_file_update.h"
#include "util/exception.h"

namespace corvela {

class ECfgFileUpdateDownloader : public Exception {
 public:
  using Exception::Exception;
};

// True for the settings files that the server keeps per language.
bool IsLangSpecificFile(std::u16string_view fileName);
// "SysConfig.dat" with code "en" is "SysConfig_en.dat"; no code, no change.
std::u16string LangSpecificFileName(std::u16string_view fileName, std::u16string_view langCode);

class TCfgFileUpdateDownloader {
 public:
  // Borrows the update state, which must outlive the downloader.
  explicit TCfgFileUpdateDownloader(TQXConfigCfgFileUpdate& config);
  virtual ~TCfgFileUpdateDownloader();
  TCfgFileUpdateDownloader(const TCfgFileUpdateDownloader&) = delete;
  TCfgFileUpdateDownloader& operator=(const TCfgFileUpdateDownloader&) = delete;

  // Sent with the list request when set.
  std::u16string LangCode;
  std::u16string VolCode;
  int32_t BuildNum = 0;

  std::u16string ListRequestURL(int32_t revision) const;
  std::u16string InfoRequestURL(std::u16string_view relativeFile) const;
  std::u16string FileRequestURL(const TQXConfigCfgFileUpdateEntry& entry) const;

  // The body of the answer, whatever its status.
  std::string RequestData(std::u16string_view url);
  // The bodies of the three requests; a 404 raises ECfgFileUpdateDownloader.
  std::string FetchListData(int32_t revision);
  std::string FetchInfoData(std::u16string_view relativeFile);
  std::string FetchFileData(const TQXConfigCfgFileUpdateEntry& entry);

 protected:
  // Makes the HTTP wrapper on first use; a test or a subclass may supply another.
  virtual std::unique_ptr<TCfgFileUpdateHttp> CreateHttp();
  TCfgFileUpdateHttp& Http();

  TQXConfigCfgFileUpdate& FConfig;

 private:
  std::string FetchOrNotFound(std::u16string_view url, std::u16string_view what);

  std::unique_ptr<TCfgFileUpdateHttp> FHttp;
};

}  // namespace corvela

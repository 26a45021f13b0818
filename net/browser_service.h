// The embedded-browser service that a hosting application may lend to THttp,
// and the hooks it provides around it. CfgUpdater provides none of them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvela {

class IInnerBrowserSvc {
 public:
  using TDownloadProgress = std::function<void(std::u16string_view tmpFileName, int totalBytes, int receivedBytes)>;

  virtual ~IInnerBrowserSvc() = default;
  virtual std::u16string GetPageSource(std::u16string_view url, std::u16string_view moniteMark) = 0;
  virtual std::u16string LoadAjax(std::u16string_view url, std::u16string_view syncJS,
                                  std::u16string_view moniteMark) = 0;
  virtual void OpenUrl(std::u16string_view url) = 0;
  virtual void OpenUrlOffscreen(std::u16string_view url) = 0;
  virtual void RevealBrowser() = 0;
  virtual void SetBrowserCaption(std::u16string_view caption) = 0;
  virtual void OpenBrowser() = 0;
  virtual void CloseBrowser() = 0;
  virtual bool BrowserIsShowing() = 0;
  virtual void LockBrowser() = 0;
  virtual void SetHumanTestCode(std::u16string_view value) = 0;
  virtual int DownloadFile(std::u16string_view url, const TDownloadProgress& progress) = 0;
  virtual std::u16string ExecuteJSscirpt(std::u16string_view code, std::u16string_view scriptUrl, int startLine,
                                         std::u16string_view moniteMark) = 0;
  // The answer as UTF-8 bytes.
  virtual std::string ExecuteJSscirptExt(std::u16string_view code, std::u16string_view scriptUrl, int startLine,
                                         std::u16string_view moniteMark) = 0;
  // One cookie per line.
  virtual std::u16string GetBrowserCookies(std::u16string_view url) = 0;
};

// What the hosting application supplies around the service.
struct TBrowserHost {
  // Asked by BrowserIsShowing when no service says yes.
  std::function<bool()> IsShowing;
  // Runs a call in the main thread and waits for it; without it the call
  // runs where it is.
  std::function<void(const std::function<void()>&)> Synchronize;
};
TBrowserHost& BrowserHost();

// Marks the calling thread as one whose browser calls that would show or
// drive a page are skipped.
void SetBrowserSuppressed(bool suppressed);
bool BrowserSuppressed();

}  // namespace corvela

// THttp: the product's HTTP client. On top of its transport it resolves
// relative links, follows "Location" answers itself, keeps a Referer chain
// and a minimum interval between requests, builds typed POST bodies, logs
// each request, converts bodies between code pages and records network
// failures as error codes (or raises ENetworkError outside ScriptSafeMode).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/browser_service.h"
#include "net/http_transport.h"
#include "net/network_error.h"
#include "net/proxy.h"
#include "persistence/fast_string_stream.h"

namespace corvela {

class THtmlPlainText;

class THttp {
 public:
  using THttpExecutingEvent = std::function<void(std::string_view method, std::string_view url)>;
  using THttpLogEvent = std::function<void(const std::u16string& msg)>;
  using TNotifyEvent = std::function<void(THttpTransport& sender)>;
  using TScriptNetworkResult = std::function<void(THttp& sender, int errorCode)>;
  using TFindFulltextLink = std::function<std::u16string(std::u16string_view url, std::u16string_view pageContent)>;
  using TChromiumDownloadUpdated =
      std::function<void(std::u16string_view tmpFileName, int totalBytes, int receivedBytes)>;
  using TChromiumBeforeDownload = std::function<void()>;

  // With `http` null the client makes and owns its transport; else it
  // borrows `http`, which must outlive it.
  explicit THttp(THttpTransport* http = nullptr, uint32_t codePage = 0);
  virtual ~THttp();
  THttp(const THttp&) = delete;
  THttp& operator=(const THttp&) = delete;

  virtual int GetStatusCode() const;
  virtual std::u16string GetResult() const;

  virtual void Get(std::u16string_view url);
  void Head(std::u16string_view url);
  virtual void Post(std::u16string_view url, std::string_view data);
  virtual void PostJson(std::u16string_view url, std::string_view data);
  void PostMultipartFormData(std::u16string_view url, const std::vector<std::u16string>& nameValueLines);
  virtual void PostProtobuf(std::u16string_view url, std::string_view message);
  void PostSOAP(std::u16string_view url, std::string_view data, std::u16string_view soapAction,
                std::u16string_view mimeType);
  // Any thread: ends a running transfer or interval wait early.
  void Abort();

  int StatusCode() const { return GetStatusCode(); }
  std::u16string Result() const { return GetResult(); }
  const std::string& ResultRaw() const { return FHttp->Document; }
  // A new stream at position 0 with the last result body. The transport's
  // document is that body: no second copy of a large download is kept.
  std::unique_ptr<TFastStringStream> ResultStream() const;
  std::u16string HeaderText() const;
  std::u16string HeaderValues(std::u16string_view name) const;
  void SetHeaderValues(std::u16string_view name, std::u16string_view value);
  std::u16string HeaderPrefered(std::u16string_view name) const;
  void SetHeaderPrefered(std::u16string_view name, std::u16string_view value);

  bool AutoFollowRedirects = false;
  bool AutoReferer = false;
  uint32_t CodePage() const { return FCodePage; }
  void SetCodePage(uint32_t codePage) { FCodePage = codePage; }
  const TNameValueList& Cookies() const { return FHttp->Cookies; }
  uint32_t IntervalSec = 0;
  std::u16string MimeType() const;
  std::u16string Referer() const;
  void SetReferer(std::u16string_view referer);
  std::u16string UserAgent() const;
  void SetUserAgent(std::u16string_view userAgent);
  bool Status100() const { return FHttp->Status100; }
  void SetStatus100(bool value) { FHttp->Status100 = value; }
  int Timeout() const { return FHttp->Timeout; }
  void SetTimeout(int milliseconds) { FHttp->Timeout = milliseconds; }
  int ConnectionTimeout() const { return FHttp->ConnectionTimeout; }
  void SetConnectionTimeout(int milliseconds) { FHttp->ConnectionTimeout = milliseconds; }
  const TProxyItem& Proxy() const { return FProxy; }
  // Applies the item unless it is the system-proxy item while the system
  // proxy is switched off.
  void SetProxy(const TProxyItem* item);
  THttpTransport& HttpSend() { return *FHttp; }

  THttpExecutingEvent OnExecuting;
  THttpLogEvent OnLog;
  TNotifyEvent OnReadDocument;
  TScriptNetworkResult OnScriptNetworkResult;
  TFindFulltextLink FindFulltextLinkHandler;
  TChromiumDownloadUpdated OnChromiumDownloadUpdated;
  TChromiumBeforeDownload OnChromiumBeforeDownload;

  // True: network failures are only recorded, never raised.
  bool ScriptSafeMode = true;
  int LastNetworkError() const { return FLastNetworkError; }
  int LastExecuteFailureSockErr() const { return FLastExecuteFailureSockErr; }
  void ReportError(int errorCode);
  void ClearLastNetworkErrorForScript() { FLastNetworkError = 0; }
  void NotifyScriptNetworkResultIfAny();

  std::u16string Decode(std::string_view bytes) const { return DecodeEx(bytes, FCodePage); }
  static std::u16string DecodeEx(std::string_view bytes, uint32_t codePage);
  std::string Encode(std::u16string_view text) const { return EncodeEx(text, FCodePage); }
  static std::string EncodeEx(std::u16string_view text, uint32_t codePage);
  static std::u16string DecodeHtmlText(std::u16string_view text);
  std::u16string HttpToPlainText(std::u16string_view content);

  // The "Location" target of the last answer, resolved against its URL.
  bool HasRedirect(std::u16string& redirect) const;
  std::u16string FindFulltextLink(std::u16string_view pageContent) const;
  std::u16string GetCaptcha(std::u16string_view url);

  // Embedded-browser service of the hosting application (none in CfgUpdater).
  std::shared_ptr<IInnerBrowserSvc> InterBrowserSvc;
  std::u16string GetPageSource(std::u16string_view url, std::u16string_view moniteMark);
  std::u16string LoadAjax(std::u16string_view url, std::u16string_view syncJS, std::u16string_view moniteMark);
  void OpenUrl(std::u16string_view url);
  void OpenUrlOffscreen(std::u16string_view url);
  void RevealBrowser();
  void SetBrowserCaption(std::u16string_view caption);
  void OpenBrowser();
  void CloseBrowser();
  void LockBrowser();
  bool BrowserIsShowing();
  void SetHumanTestCode(std::u16string_view value);
  std::u16string ExecuteJSscirpt(std::u16string_view code, std::u16string_view scriptUrl, int startLine,
                                 std::u16string_view moniteMark);
  std::u16string ExecuteJSscirptExt(std::u16string_view code, std::u16string_view scriptUrl, int startLine,
                                    std::u16string_view moniteMark);
  std::u16string GetBrowserCookies(std::u16string_view url);
  std::u16string GetBrowserCookieHeader(std::u16string_view url);
  int DownloadFile(std::u16string_view url);

 private:
  void Send(std::string_view method, std::u16string_view url, std::string body, std::string_view mimeType);
  void Execute(std::string_view method, std::u16string_view url, int hops);
  void WaitInterval();
  // A request that fails before or instead of the transport call.
  void FailRequest();
  void Log(std::u16string message) const;
  IInnerBrowserSvc& Service();
  void HookTransport();

  uint32_t FCodePage;
  std::unique_ptr<THttpTransport> FOwnedHttp;
  THttpTransport* FHttp;
  uint32_t FLastAccess = 0;
  std::unique_ptr<THtmlPlainText> FParser;
  TProxyItem FProxy;
  bool FChromiumDownloadStarted = false;
  int FLastNetworkError = 0;
  int FLastExecuteFailureSockErr = 0;
  std::string FURL;
};

// A captcha recognizer of the hosting application: the text shown by an image.
using TCaptchaRecognizer = std::function<std::u16string(std::string_view imageBytes)>;
void RegisterCaptchaRecognizer(TCaptchaRecognizer recognizer);

}  // namespace corvela

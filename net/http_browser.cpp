// THttp's forwarding to the embedded-browser service.
#include <algorithm>

#include "net/http.h"
#include "util/exception.h"
#include "util/strings.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Set per thread, so a thread that suppresses the browser leaves the browser calls made on other
// threads unaffected.
thread_local bool tBrowserSuppressed = false;

}  // namespace

// A function-local static built on first use; BrowserIsShowing and DownloadFile use its IsShowing
// and Synchronize callbacks only when they are set.
TBrowserHost& BrowserHost() {
  static TBrowserHost host;
  return host;
}

void SetBrowserSuppressed(bool suppressed) { tBrowserSuppressed = suppressed; }
bool BrowserSuppressed() { return tBrowserSuppressed; }

// Every forwarding method that needs the service goes through here, so a missing service raises a
// translated Exception instead of dereferencing a null pointer.
IInnerBrowserSvc& THttp::Service() {
  if (!InterBrowserSvc) throw Exception(Translate(u"No embedded browser is available"));
  return *InterBrowserSvc;
}

std::u16string THttp::GetPageSource(std::u16string_view url, std::u16string_view moniteMark) {
  return Service().GetPageSource(url, moniteMark);
}

std::u16string THttp::LoadAjax(std::u16string_view url, std::u16string_view syncJS, std::u16string_view moniteMark) {
  return Service().LoadAjax(url, syncJS, moniteMark);
}

// OpenUrl, OpenUrlOffscreen, RevealBrowser and SetBrowserCaption do nothing on a suppressed
// thread; OpenBrowser, CloseBrowser, LockBrowser and SetHumanTestCode are not gated and still need
// a service.
void THttp::OpenUrl(std::u16string_view url) {
  if (!BrowserSuppressed()) Service().OpenUrl(url);
}

void THttp::OpenUrlOffscreen(std::u16string_view url) {
  if (!BrowserSuppressed()) Service().OpenUrlOffscreen(url);
}

void THttp::RevealBrowser() {
  if (!BrowserSuppressed()) Service().RevealBrowser();
}

void THttp::SetBrowserCaption(std::u16string_view caption) {
  if (!BrowserSuppressed()) Service().SetBrowserCaption(caption);
}

void THttp::OpenBrowser() { Service().OpenBrowser(); }
void THttp::CloseBrowser() { Service().CloseBrowser(); }
void THttp::LockBrowser() { Service().LockBrowser(); }
void THttp::SetHumanTestCode(std::u16string_view value) { Service().SetHumanTestCode(value); }

// True if either the service or the host callback says a browser is showing; with no service and
// no IsShowing callback the answer is false rather than an exception.
bool THttp::BrowserIsShowing() {
  if (InterBrowserSvc && InterBrowserSvc->BrowserIsShowing()) return true;
  return BrowserHost().IsShowing && BrowserHost().IsShowing();
}

std::u16string THttp::ExecuteJSscirpt(std::u16string_view code, std::u16string_view scriptUrl, int startLine,
                                      std::u16string_view moniteMark) {
  // On a suppressed thread the result is empty and the service is never touched, so no service
  // needs to exist.
  if (BrowserSuppressed()) return u"";
  return Service().ExecuteJSscirpt(code, scriptUrl, startLine, moniteMark);
}

std::u16string THttp::ExecuteJSscirptExt(std::u16string_view code, std::u16string_view scriptUrl, int startLine,
                                         std::u16string_view moniteMark) {
  // The service answers in UTF-8. "\r\n" must be replaced before a lone "\r": in the other order
  // "a\r\nb" would become "a\n\nb".
  const std::u16string text = Utf8ToWide(Service().ExecuteJSscirptExt(code, scriptUrl, startLine, moniteMark));
  // Line breaks in this platform's form.
  return StringReplace(StringReplace(text, u"\r\n", u"\n"), u"\r", u"\n");
}

// Unlike Service(), a missing service gives an empty string instead of an exception, so the cookie
// header below is empty too.
std::u16string THttp::GetBrowserCookies(std::u16string_view url) {
  return InterBrowserSvc ? InterBrowserSvc->GetBrowserCookies(url) : u"";
}

// One cookie per line, with anything after the first ';' dropped. A later line for a known name
// replaces its value in place, and an empty value removes the name, e.g. lines "a=1", "b=2", "a="
// give "b=2".
std::u16string THttp::GetBrowserCookieHeader(std::u16string_view url) {
  std::vector<std::pair<std::u16string, std::u16string>> cookies;
  const std::u16string text = GetBrowserCookies(url);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = Trim(std::u16string_view(text).substr(start, end - start));
    // A "\r\n" pair leaves an empty piece between the two characters, which the empty-line check
    // skips.
    start = end + 1;
    if (line.empty()) continue;
    const std::u16string pair = Trim(std::u16string_view(line).substr(0, line.find(u';')));
    const size_t equals = pair.find(u'=');
    // Lines without '=' or with an empty name are ignored.
    if (equals == 0 || equals == std::u16string::npos) continue;
    const std::u16string name = pair.substr(0, equals), value = pair.substr(equals + 1);
    const auto found = std::find_if(cookies.begin(), cookies.end(), [&](const auto& c) { return c.first == name; });
    if (value.empty()) {
      if (found != cookies.end()) cookies.erase(found);
    } else if (found != cookies.end()) {
      found->second = value;
    } else {
      cookies.emplace_back(name, value);
    }
  }
  std::u16string header;
  for (const auto& [name, value] : cookies) {
    if (!header.empty()) header.append(u"; ");
    header.append(name).append(u"=").append(value);
  }
  return header;
}

int THttp::DownloadFile(std::u16string_view url) {
  // Reset on each call so that the before-download callback fires once per download, on the first
  // report with bytes received.
  FChromiumDownloadStarted = false;
  return Service().DownloadFile(url, [this](std::u16string_view tmpFileName, int totalBytes, int receivedBytes) {
    // Reports that carry no bytes yet reach neither callback.
    if (receivedBytes <= 0) return;
    if (!FChromiumDownloadStarted) {
      FChromiumDownloadStarted = true;
      if (OnChromiumBeforeDownload) {
        // When the host has a Synchronize hook, the callback is handed to it; otherwise it runs
        // directly on the thread that reports progress.
        if (BrowserHost().Synchronize) BrowserHost().Synchronize(OnChromiumBeforeDownload);
        else OnChromiumBeforeDownload();
      }
    }
    if (OnChromiumDownloadUpdated) OnChromiumDownloadUpdated(tmpFileName, totalBytes, receivedBytes);
  });
}

}  // namespace corvela

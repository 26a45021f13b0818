#include "net/http.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "net/html_text.h"
#include "net/url.h"
#include "persistence/text_convert.h"
#include "util/format.h"
#include "util/strings.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Longest redirect chain followed; a longer one is a failed request.
constexpr int kMaxRedirects = 20;

TCaptchaRecognizer gCaptchaRecognizer;

uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::u16string Lines(const std::vector<std::string>& lines) {
  std::u16string text;
  for (const std::string& line : lines) text.append(NativeToWide(line)).append(u"\r\n");
  return text;
}

// The same for a log: no credentials in it.
std::u16string LoggedLines(const std::vector<std::string>& lines) {
  std::u16string text;
  for (const std::string& line : lines) text.append(NativeToWide(LoggedHeaderLine(line))).append(u"\r\n");
  return text;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of a new random GUID.
std::string NewGuidText() {
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[39];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

bool SameLineName(std::string_view line, std::u16string_view name) {
  const size_t colon = line.find(':');
  return colon != std::string_view::npos && SameText(Trim(NativeToWide(line.substr(0, colon))), name);
}

}  // namespace

void RegisterCaptchaRecognizer(TCaptchaRecognizer recognizer) { gCaptchaRecognizer = std::move(recognizer); }

THttp::THttp(THttpTransport* http, uint32_t codePage) : FCodePage(codePage) {
  if (!http) {
    FOwnedHttp = std::make_unique<THttpTransport>();
    FOwnedHttp->Protocol = "1.1";
    FOwnedHttp->UserAgent = "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:37.0) Gecko/20100101 Firefox/37.0)";
    http = FOwnedHttp.get();
  }
  FHttp = http;
  FHttp->KeepAlive = false;
  HookTransport();
  FHttp->ConnectionTimeout = 10000;
  FHttp->Timeout = 20000;
}

THttp::~THttp() {
  // A borrowed transport outlives this object and must not call back into it.
  FHttp->OnConnecting = nullptr;
  FHttp->OnConnected = nullptr;
  FHttp->OnRequestSent = nullptr;
  FHttp->OnDocumentRead = nullptr;
}

void THttp::HookTransport() {
  FHttp->OnConnecting = [this](const std::vector<std::string>& lines) {
    Log(Translate(u"Connecting, Request:\r\n\r\n") + LoggedLines(lines));
  };
  FHttp->OnConnected = [this] { Log(Translate(u"Connected")); };
  FHttp->OnRequestSent = [this](std::string_view text) { Log(Translate(u"Request Sent") + NativeToWide(text)); };
  FHttp->OnDocumentRead = [this] {
    Log(Translate(u"Response Recieved:\r\n\r\n") + LoggedLines(FHttp->Headers));
    if (OnReadDocument) OnReadDocument(*FHttp);
  };
}

void THttp::Log(std::u16string message) const {
  if (OnLog) OnLog(message);
}

int THttp::GetStatusCode() const { return FHttp->ResultCode; }

std::u16string THttp::GetResult() const { return Decode(FHttp->Document); }

void THttp::Send(std::string_view method, std::u16string_view url, std::string body, std::string_view mimeType) {
  FHttp->Clear();
  FHttp->Document = std::move(body);
  if (!mimeType.empty()) FHttp->MimeType = mimeType;
  Execute(method, url, 0);
}

void THttp::Get(std::u16string_view url) { Send("GET", url, {}, {}); }

void THttp::Head(std::u16string_view url) { Send("HEAD", url, {}, {}); }

void THttp::Post(std::u16string_view url, std::string_view data) {
  Send("POST", url, std::string(data), "application/x-www-form-urlencoded");
}

void THttp::PostJson(std::u16string_view url, std::string_view data) {
  FHttp->Clear();
  FHttp->Document = data;
  FHttp->MimeType = "application/json";
  SetHeaderValues(u"accept", u"application/json");
  Execute("POST", url, 0);
}

void THttp::PostMultipartFormData(std::u16string_view url, const std::vector<std::u16string>& nameValueLines) {
  const std::u16string boundary = u"----------" + NativeToWide(NewGuidText());
  std::u16string body;
  for (const std::u16string& line : nameValueLines) {
    const size_t equals = line.find(u'=');
    const std::u16string_view entry(line);
    const std::u16string_view name = entry.substr(0, equals);
    const std::u16string_view value = equals == std::u16string::npos ? u"" : entry.substr(equals + 1);
    body.append(Format(u"--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s", {boundary, name, value}))
        .append(u"\r\n");
  }
  body.append(Format(u"--%s--", {boundary})).append(u"\r\n");
  Send("POST", url, Encode(body), WideToNative(u"multipart/form-data; boundary=" + boundary));
}

void THttp::PostProtobuf(std::u16string_view url, std::string_view message) {
  std::string body(5, '\0');
  const auto size = static_cast<uint32_t>(message.size());
  for (int i = 0; i < 4; ++i) body[1 + i] = static_cast<char>(size >> (24 - 8 * i));
  body.append(message);
  Send("POST", url, std::move(body), "application/grpc-web+proto");
}

void THttp::PostSOAP(std::u16string_view url, std::string_view data, std::u16string_view soapAction,
                     std::u16string_view mimeType) {
  FHttp->Clear();
  FHttp->Document = data;
  FHttp->MimeType = mimeType.empty() ? "text/xml" : WideToNative(mimeType);
  FHttp->Headers.push_back(WideToNative(Format(u"SOAPAction: \"%s\"", {soapAction})));
  Execute("POST", url, 0);
}

void THttp::Abort() { FHttp->Abort(); }

void THttp::Execute(std::string_view method, std::u16string_view url, int hops) {
  // Links resolve against the previous URL itself; the Referer that names
  // it to the next server carries no credentials.
  const bool chained = AutoReferer && !FURL.empty();
  const std::u16string base = NativeToWide(chained ? FURL : FHttp->Referer);
  if (chained) FHttp->Referer = WideToNative(RefererURL(base));
  const std::string target = WideToNative(ExpandURL(url, base));
  FLastExecuteFailureSockErr = 0;
  if (StartsText(NativeToWide(target.substr(0, 6)), u"https:") && !HttpTransportHasTls()) return FailRequest();
  FHttp->ResetStop();
  WaitInterval();
  if (OnExecuting) OnExecuting(method, target);
  const bool sent = FHttp->HTTPMethod(method, target);
  FLastAccess = TickCount();
  FURL = target;
  if (!sent) {
    FLastExecuteFailureSockErr = FHttp->LastError;
    ReportError(2);
  }
  std::u16string redirect;
  if (AutoFollowRedirects && HasRedirect(redirect)) {
    if (hops == kMaxRedirects) return FailRequest();
    FHttp->Clear();
    Execute(method == "HEAD" ? "HEAD" : "GET", redirect, hops + 1);
  }
}

void THttp::FailRequest() {
  FHttp->Clear();
  FHttp->ResultCode = 500;
  ReportError(2);
}

void THttp::WaitInterval() {
  if (IntervalSec == 0 || FLastAccess == 0) return;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (!FHttp->Stopped() && TickCount() - FLastAccess < IntervalSec * 1000);
}

void THttp::ReportError(int errorCode) {
  FLastNetworkError = errorCode;
  if (!ScriptSafeMode) throw ENetworkError(errorCode);
}

void THttp::NotifyScriptNetworkResultIfAny() {
  if (ScriptSafeMode && FLastNetworkError != 0 && OnScriptNetworkResult) OnScriptNetworkResult(*this, FLastNetworkError);
}

std::unique_ptr<TFastStringStream> THttp::ResultStream() const {
  return std::make_unique<TFastStringStream>(FHttp->Document);
}

std::u16string THttp::HeaderText() const { return Lines(FHttp->Headers); }

std::u16string THttp::HeaderValues(std::u16string_view name) const {
  std::u16string values;
  for (const std::string& line : FHttp->Headers) {
    if (!SameLineName(line, name)) continue;
    if (!values.empty()) values.append(u"\r\n");
    values.append(Trim(NativeToWide(std::string_view(line).substr(line.find(':') + 1))));
  }
  return values;
}

void THttp::SetHeaderValues(std::u16string_view name, std::u16string_view value) {
  auto& lines = FHttp->Headers;
  const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return SameLineName(l, name); });
  const std::string line = WideToNative(std::u16string(name).append(u": ").append(value));
  if (found == lines.end()) {
    if (!value.empty()) lines.push_back(line);
  } else if (value.empty()) {
    lines.erase(found);
  } else {
    *found = line;
  }
}

std::u16string THttp::HeaderPrefered(std::u16string_view name) const {
  const std::string* value = FHttp->PreferredHeaders.Find(WideToNative(name));
  return value ? NativeToWide(*value) : u"";
}

void THttp::SetHeaderPrefered(std::u16string_view name, std::u16string_view value) {
  FHttp->PreferredHeaders.Set(WideToNative(name), WideToNative(value));
}

std::u16string THttp::MimeType() const { return NativeToWide(FHttp->MimeType); }
std::u16string THttp::Referer() const { return NativeToWide(FHttp->Referer); }
void THttp::SetReferer(std::u16string_view referer) { FHttp->Referer = WideToNative(referer); }
std::u16string THttp::UserAgent() const { return NativeToWide(FHttp->UserAgent); }
void THttp::SetUserAgent(std::u16string_view userAgent) { FHttp->UserAgent = WideToNative(userAgent); }

void THttp::SetProxy(const TProxyItem* item) {
  if (!item || (item->Name == u"Use IE Proxy" && !IsIEProxyEnabled())) return;
  FProxy.Assign(*item);
  ApplyProxyToHttpSend(&FProxy, FHttp);
}

std::u16string THttp::DecodeEx(std::string_view bytes, uint32_t codePage) {
  return bytes.empty() ? u"" : BytesToWide(bytes, codePage);
}

std::string THttp::EncodeEx(std::u16string_view text, uint32_t codePage) {
  return text.empty() ? "" : WideToBytes(text, codePage);
}

std::u16string THttp::DecodeHtmlText(std::u16string_view text) { return THtmlTextDecoder().Execute(text); }

std::u16string THttp::HttpToPlainText(std::u16string_view content) {
  if (!FParser) FParser = std::make_unique<THtmlPlainText>();
  return FParser->Render(content);
}

bool THttp::HasRedirect(std::u16string& redirect) const {
  for (const std::string& line : FHttp->Headers) {
    if (line.size() < 9 || !SameText(NativeToWide(line.substr(0, 9)), u"location:")) continue;
    const std::u16string target = Trim(NativeToWide(std::string_view(line).substr(9)));
    if (target.empty()) return false;
    redirect = ExpandURL(target, NativeToWide(FURL));
    return true;
  }
  return false;
}

std::u16string THttp::FindFulltextLink(std::u16string_view pageContent) const {
  const std::u16string url = NativeToWide(FURL);
  if (!FindFulltextLinkHandler) return url;
  const std::u16string link = FindFulltextLinkHandler(url, pageContent);
  return link.empty() ? link : ExpandURL(link, url);
}

std::u16string THttp::GetCaptcha(std::u16string_view url) {
  if (!gCaptchaRecognizer) return u"";
  Get(url);
  return gCaptchaRecognizer(FHttp->Document);
}

}  // namespace corvela

// The HTTP/1.x transport under THttp: one request at a time over libcurl
// with OpenSSL. It frames requests and reads answers; redirects, the Referer
// chain and error policy are THttp's.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvela {

// The deadline of a call whose caller sets none: CORVELA_HTTP_DEADLINE_MS
// when that is a positive number, else ten minutes, far more than any
// answer of the update server needs.
int DefaultHttpDeadlineMs();

// A header line as logs may show it: the values of "Authorization",
// "Proxy-Authorization", "Cookie" and "Set-Cookie" read "***".
std::string LoggedHeaderLine(std::string_view line);

enum class TSocksType { stSocks4, stSocks5 };

// An ordered list of name/value pairs whose names compare without case.
class TNameValueList {
 public:
  using TEntry = std::pair<std::string, std::string>;

  const std::vector<TEntry>& Entries() const { return FEntries; }
  // Nothing when the name is missing.
  const std::string* Find(std::string_view name) const;
  // Replaces the value of the entry of that name, or appends one.
  void Set(std::string_view name, std::string_view value);
  bool Empty() const { return FEntries.empty(); }

 private:
  std::vector<TEntry> FEntries;
};

// Takes the name and value of each "Set-Cookie" line of an answer's header
// lines into `cookies`, replacing a cookie of the same name.
void TakeSetCookies(const std::vector<std::string>& headerLines, TNameValueList& cookies);

class THttpTransport {
 public:
  THttpTransport();
  ~THttpTransport();
  THttpTransport(const THttpTransport&) = delete;
  THttpTransport& operator=(const THttpTransport&) = delete;

  // Sends one request and reads the answer. False when connecting, sending
  // or receiving failed, or when the answer passed MaxBodySize or Deadline;
  // the result code is then 500, the document and the header lines are
  // empty, and LastError/LastErrorDesc tell why. An exception of a hook is
  // raised here once the library has let go of the call.
  bool HTTPMethod(std::string_view method, std::string_view url);
  // Drops request header lines and document; content type back to
  // "text/html". Cookies and preferred headers stay.
  void Clear();

  // Another thread may stop the transfer; the flag stays until ResetStop.
  void Abort();
  void ResetStop() { FStopped = false; }
  bool Stopped() const { return FStopped; }

  // Request header lines ("Name: value") before a call, response header
  // lines after it (without the status line).
  std::vector<std::string> Headers;
  // Applied after the transport's own headers; an empty value removes that header.
  TNameValueList PreferredHeaders;
  // Name and value of each "Set-Cookie" answer, sent back in one "Cookie" header.
  TNameValueList Cookies;
  // Request body before a call, response body after it.
  std::string Document;
  // Content type of the request body; after an answer, the answer's.
  std::string MimeType = "text/html";
  // Sent once with the next request, then cleared.
  std::string Referer;

  int ResultCode = 500;

  std::string Protocol = "1.0";
  std::string UserAgent;
  bool KeepAlive = true;
  bool Status100 = false;
  // Milliseconds without any byte moving after which a call fails; 0 = none.
  int Timeout = 90000;
  // Milliseconds; 0 = the library's default.
  int ConnectionTimeout = 0;
  // Milliseconds a whole call may take, however slowly the bytes keep
  // coming; 0 = none.
  int Deadline = DefaultHttpDeadlineMs();
  // Bytes an answer's body may hold; a larger one (also one announced
  // larger) fails the call with EFBIG as soon as that shows. 0 = no limit.
  size_t MaxBodySize = 0;

  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  // SOCKS is used whenever SocksIP is set.
  TSocksType SocksType = TSocksType::stSocks5;
  std::string SocksIP, SocksPort, SocksUsername, SocksPassword;

  // An errno value of the last failed call; 0 after a good one.
  int LastError = 0;
  std::string LastErrorDesc;

  // Before connecting, with the request header lines; once connected;
  // when the request is out, with its text, its header lines shown as
  // LoggedHeaderLine shows them; after a body was read.
  std::function<void(const std::vector<std::string>&)> OnConnecting;
  std::function<void()> OnConnected;
  std::function<void(std::string_view)> OnRequestSent;
  std::function<void()> OnDocumentRead;

 private:
  struct TCall;
  struct THandles;

  std::vector<std::string> RequestHeaderLines(std::string_view method, std::string_view url) const;
  void Fail(int error, std::string description);

  std::unique_ptr<THandles> FHandles;
  std::atomic<bool> FStopped{false};
};

// True when "https" URLs can be fetched here.
bool HttpTransportHasTls();

// Readies the transport library; cheap after the first call.
void InitHttpTransport();

}  // namespace corvela

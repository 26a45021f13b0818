/*
 * Runs HTTP requests on libcurl. HTTPMethod builds the request's header lines from the object's
 * fields, configures a reused easy handle and drives it through a multi handle in a polling loop
 * that enforces an idle timeout, an overall deadline and Abort. For each request, a TCall gathers
 * the status code, headers and body through libcurl callbacks, keeps the first exception and
 * returns 0 to stop the transfer. On success the answer moves into ResultCode, Headers, Document
 * and MimeType, and Set-Cookie lines update Cookies. On failure, Fail records an errno-style code
 * and clears Headers and Document. Document holds the request body before a call and the answer
 * after it.
 */
#include "net/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace corvela {
namespace {

using TClock = std::chrono::steady_clock;

// 600000 ms, ten minutes, used when CORVELA_HTTP_DEADLINE_MS is absent or invalid.
constexpr int kDeadlineMs = 10 * 60 * 1000;
// The most a body without limit gets reserved on its Content-Length.
constexpr size_t kMaxReserve = size_t{1} << 30;

// Deleters that make unique_ptr free each libcurl object with its matching cleanup call.
struct TEasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct TMultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct TSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TSlist = std::unique_ptr<curl_slist, TSlistFree>;

// The easy handle stays in the multi handle only for the length of a call.
class TAttached {
 public:
  // The handle is added on construction and removed on destruction, so it leaves the multi handle
  // on every exit from the polling loop, breaks included.
  TAttached(CURLM* multi, CURL* easy) : FMulti(multi), FEasy(easy) { curl_multi_add_handle(multi, easy); }
  ~TAttached() { curl_multi_remove_handle(FMulti, FEasy); }
  TAttached(const TAttached&) = delete;
  TAttached& operator=(const TAttached&) = delete;

 private:
  CURLM* FMulti;
  CURL* FEasy;
};

// ASCII case-insensitive equality, comparing sizes first; used for header and cookie names.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips spaces and control bytes from both ends; the unsigned cast keeps bytes of 0x80 and above.
std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The name of a "Name: value" line, or the whole line without a colon.
std::string_view LineName(std::string_view line) { return TrimmedView(line.substr(0, line.find(':'))); }

// Empty when there is no colon; otherwise everything after the first colon, trimmed, so "Host:
// a:b" gives "a:b".
std::string_view LineValue(std::string_view line) {
  const size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : TrimmedView(line.substr(colon + 1));
}

// Control bytes below space, and DEL.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7F'; });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

// An OS errno from libcurl wins. Otherwise only timeout, resolve and connect failures are mapped,
// and every other code becomes EPROTO.
int ErrnoOf(CURLcode code, long osErrno) {
  if (osErrno != 0) return static_cast<int>(osErrno);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return ETIMEDOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return EHOSTUNREACH;
    case CURLE_COULDNT_CONNECT: return ECONNREFUSED;
    default: return EPROTO;
  }
}

// Only the exact value "1" turns a flag on; "true" or "yes" leave it off.
bool EnvFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string_view(value) == "1";
}

// A line without a colon is never secret, so the status line and blank lines are logged as they
// are.
bool IsSecretHeader(std::string_view line) {
  if (line.find(':') == std::string_view::npos) return false;
  const std::string_view name = LineName(line);
  return SameName(name, "authorization") || SameName(name, "proxy-authorization") || SameName(name, "cookie") ||
         SameName(name, "set-cookie");
}

// Header text as the library sent it, line ends kept, secrets hidden.
void AppendLoggedHeaders(std::string& text, std::string_view headers) {
  // The text is split after each '\n' with its line ending kept; a secret line is masked and gets
  // its own ending back, e.g. "Cookie: a=1\r\n" becomes "Cookie: ***\r\n".
  while (!headers.empty()) {
    const size_t end = headers.find('\n');
    const std::string_view line = headers.substr(0, end == std::string_view::npos ? headers.size() : end + 1);
    std::string_view content = line;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
    if (IsSecretHeader(content)) text.append(LoggedHeaderLine(content)).append(line.substr(content.size()));
    else text.append(line);
    headers.remove_prefix(line.size());
  }
}

}  // namespace

// Keeps the name as written and hides the value, e.g. "Authorization: Basic x" becomes
// "Authorization: ***".
std::string LoggedHeaderLine(std::string_view line) {
  if (!IsSecretHeader(line)) return std::string(line);
  return std::string(line.substr(0, line.find(':'))).append(": ***");
}

// Only a whole positive decimal int is accepted; "500ms", "0", "-1" or an overflowing number fall
// back to kDeadlineMs.
int DefaultHttpDeadlineMs() {
  const char* value = std::getenv("CORVELA_HTTP_DEADLINE_MS");
  if (!value) return kDeadlineMs;
  const std::string_view text(value);
  int milliseconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
  return error == std::errc() && end == text.data() + text.size() && milliseconds > 0 ? milliseconds : kDeadlineMs;
}

// A linear case-insensitive search; the pointer stays valid only until the list changes.
const std::string* TNameValueList::Find(std::string_view name) const {
  for (const auto& [n, v] : FEntries)
    if (SameName(n, name)) return &v;
  return nullptr;
}

// The first case-insensitive match keeps its position and its original spelling and takes the new
// value; otherwise the pair is appended, so names added through Set stay unique.
void TNameValueList::Set(std::string_view name, std::string_view value) {
  for (auto& [n, v] : FEntries)
    if (SameName(n, name)) {
      v = value;
      return;
    }
  FEntries.emplace_back(name, value);
}

// call_once makes curl_global_init run once per process, even when several threads call this at
// the same time.
void InitHttpTransport() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether the libcurl in use was built with TLS support.
bool HttpTransportHasTls() {
  InitHttpTransport();
  return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_SSL) != 0;
}

// Each transport has one multi handle and one easy handle, reused across calls.
struct THttpTransport::THandles {
  std::unique_ptr<CURLM, TMultiFree> Multi{curl_multi_init()};
  std::unique_ptr<CURL, TEasyFree> Easy{curl_easy_init()};
};

// What the library's callbacks collect during one call. No exception may
// pass through the library: each callback keeps the first one and ends the
// transfer, and HTTPMethod raises it once the library has returned.
struct THttpTransport::TCall {
  // For HEAD no body follows, so Content-Length reserves nothing.
  TCall(THttpTransport& owner, bool head) : Owner(owner), Head(head) {}

  // Called by every callback; the idle timeout in HTTPMethod counts from this moment.
  void Touch() { LastActivity = TClock::now(); }
  // Fires at most once per call, on the first status line or when the call ends; it is skipped
  // when nothing was logged, which is the case whenever OnRequestSent was unset while data went
  // out.
  void ReportRequestSent() {
    if (RequestSentReported) return;
    RequestSentReported = true;
    if (Owner.OnRequestSent && !RequestText.empty()) Owner.OnRequestSent(RequestText);
  }
  // Runs a callback's work; false when it raised.
  template <class TWork>
  bool Guarded(TWork work) noexcept {
    // Catches everything; only the first exception is kept, so the original cause is the one
    // raised again.
    try {
      work();
      return true;
    } catch (...) {
      if (!Error) Error = std::current_exception();
      return false;
    }
  }

  // Whether a body of `size` bytes is more than the caller takes.
  bool Exceeds(size_t size) const { return Owner.MaxBodySize != 0 && size > Owner.MaxBodySize; }

  // libcurl passes one header line per call, line ending included.
  void TakeHeader(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new answer (after "100 Continue" or a proxy's) replaces the former.
      ReportRequestSent();
      Headers.clear();
      const size_t space = line.find(' ');
      const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
      // Reads the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404; with
      // no space or no digits, atoi gives 0.
      Code = std::atoi(std::string(rest.substr(0, 3)).c_str());
    } else if (!line.empty()) {
      Headers.emplace_back(line);
      if (!Head && SameName(LineName(line), "content-length")) {
        // The announced size is the sender's claim: refused when too large,
        // and never reserved beyond what the caller takes.
        const size_t announced = std::strtoull(std::string(LineValue(line)).c_str(), nullptr, 10);
        // An unreadable length parses as 0 and reserves nothing. TooLarge makes OnHeader return 0,
        // which ends the transfer, and HTTPMethod then records EFBIG.
        if (Exceeds(announced)) TooLarge = true;
        else Body.reserve(std::min(announced, Owner.MaxBodySize != 0 ? Owner.MaxBodySize : kMaxReserve));
      }
    }
  }

  // Any return other than size * count makes libcurl abort the transfer: this happens on a thrown
  // exception or an oversize claim.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& call = *static_cast<TCall*>(user);
    call.Touch();
    const bool taken = call.Guarded([&] { call.TakeHeader(std::string_view(data, size * count)); });
    return taken && !call.TooLarge ? size * count : 0;
  }

  // Checked against the running total before appending, so the limit also holds without a
  // Content-Length: with a limit of 100, 80 bytes held and 30 arriving, the call is TooLarge.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& call = *static_cast<TCall*>(user);
    call.Touch();
    if (call.Exceeds(call.Body.size() + size * count)) {
      call.TooLarge = true;
      return 0;
    }
    return call.Guarded([&] { call.Body.append(data, size * count); }) ? size * count : 0;
  }

  // Outgoing headers, with secrets masked, and outgoing data are copied into RequestText only when
  // someone listens. Traffic in either direction counts as activity. libcurl requires this
  // callback to return 0.
  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& call = *static_cast<TCall*>(user);
    if (type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT) {
      call.Touch();
      // Its result is not looked at: a failure here ends the transfer from
      // the loop in HTTPMethod.
      if (call.Owner.OnRequestSent)
        call.Guarded([&] {
          if (type == CURLINFO_HEADER_OUT) AppendLoggedHeaders(call.RequestText, std::string_view(data, size));
          else call.RequestText.append(data, size);
        });
    } else if (type == CURLINFO_DATA_IN) {
      call.Touch();
    }
    return 0;
  }

  // libcurl calls this after the connection is made and before the request goes out; if
  // OnConnected throws, the transfer is aborted.
  static int OnConnected(void* user, char*, char*, int, int) {
    auto& call = *static_cast<TCall*>(user);
    call.Touch();
    const bool reported = call.Guarded([&] {
      if (call.Owner.OnConnected) call.Owner.OnConnected();
    });
    return reported ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }

  THttpTransport& Owner;
  const bool Head;
  // Starts at construction, so the time before the first callback counts toward the idle timeout.
  TClock::time_point LastActivity = TClock::now();
  std::vector<std::string> Headers;
  std::string Body;
  std::string RequestText;
  bool RequestSentReported = false;
  int Code = 0;
  // The answer is, or says it will be, larger than MaxBodySize.
  bool TooLarge = false;
  std::exception_ptr Error;
};

// The library is initialized before the handles are created.
THttpTransport::THttpTransport() {
  InitHttpTransport();
  FHandles = std::make_unique<THandles>();
}

THttpTransport::~THttpTransport() = default;

void THttpTransport::Clear() {
  Headers.clear();
  Document.clear();
  MimeType = "text/html";
}

// Callable from any thread: the wakeup ends a waiting curl_multi_poll, so the loop sees the flag
// at once instead of after the poll's wait.
void THttpTransport::Abort() {
  FStopped = true;
  curl_multi_wakeup(FHandles->Multi.get());
}

// A failure looks like a 500 answer with no headers and no document; LastError holds the
// errno-style code.
void THttpTransport::Fail(int error, std::string description) {
  ResultCode = 500;
  Headers.clear();
  Document.clear();
  LastError = error;
  LastErrorDesc = std::move(description);
}

// Lines are built in order: generated lines, then the caller's Headers, then PreferredHeaders
// applied over all of them. An empty preferred value removes every line of that name; any other
// value rewrites the first match or is appended, e.g. "User-Agent" = "X" turns the generated line
// into "User-Agent: X".
std::vector<std::string> THttpTransport::RequestHeaderLines(std::string_view method, std::string_view url) const {
  std::vector<std::string> lines;
  auto add = [&lines](std::string_view name, std::string_view value) {
    std::string line(name);
    line.append(": ").append(value);
    lines.push_back(std::move(line));
  };
  if (!UserAgent.empty()) add("User-Agent", UserAgent);
  // A forward proxy, not the origin, takes the connection header of a plain URL.
  const bool forwarded = SocksIP.empty() && !ProxyHost.empty() && StartsWithNoCase(url, "http:");
  if (!KeepAlive) add(forwarded ? "Proxy-Connection" : "Connection", "close");
  // Content-Type is sent only with methods that may carry a body.
  if (method != "GET" && method != "HEAD" && !MimeType.empty()) add("Content-Type", MimeType);
  if (!Referer.empty()) add("Referer", Referer);
  if (!Cookies.Empty()) {
    std::string cookie;
    for (const auto& [name, value] : Cookies.Entries()) {
      if (!cookie.empty()) cookie.append("; ");
      cookie.append(name).append("=").append(value);
    }
    add("Cookie", cookie);
  }
  lines.insert(lines.end(), Headers.begin(), Headers.end());
  for (const auto& entry : PreferredHeaders.Entries()) {
    // Plain references: not every compiler lets a lambda capture a structured binding.
    const std::string& name = entry.first;
    const std::string& value = entry.second;
    auto same = [&name](const std::string& line) { return SameName(LineName(line), name); };
    if (value.empty()) {
      // This removes the caller's own lines of that name as well.
      std::erase_if(lines, same);
    } else if (auto it = std::find_if(lines.begin(), lines.end(), same); it != lines.end()) {
      *it = name;
      it->append(": ").append(value);
    } else {
      add(name, value);
    }
  }
  return lines;
}

// Only the name=value part before the first ';' is kept, and attributes such as Path or Expires
// are ignored. A missing '=' or an empty name skips the line, while an empty value is stored as an
// empty string.
void TakeSetCookies(const std::vector<std::string>& headerLines, TNameValueList& cookies) {
  for (const std::string& line : headerLines) {
    if (!SameName(LineName(line), "set-cookie")) continue;
    std::string_view pair = LineValue(line);
    pair = TrimmedView(pair.substr(0, pair.find(';')));
    const size_t equals = pair.find('=');
    if (equals == 0 || equals == std::string_view::npos) continue;
    const std::string_view name = TrimmedView(pair.substr(0, equals));
    const std::string_view value = TrimmedView(pair.substr(equals + 1));
    // Sent back in the next request's "Cookie" line: a control character
    // there would end that line early or start another header.
    if (HasControlCharacter(name) || HasControlCharacter(value)) continue;
    // Set-Cookie lines later in the answer override earlier ones of the same name.
    cookies.Set(name, value);
  }
}

// Returns true whenever an answer of any status arrived; returns false after Fail on a transport
// failure; a callback's exception is raised again.
bool THttpTransport::HTTPMethod(std::string_view method, std::string_view url) {
  const std::string target(url);
  const std::string verb(method);
  const std::vector<std::string> lines = RequestHeaderLines(method, url);
  const bool head = method == "HEAD";
  // POST always sends Document, even when it is empty; other methods besides GET and HEAD send it
  // only when it is non-empty, so a DELETE with an empty Document has no body.
  const bool hasBody = !head && method != "GET" && (method == "POST" || !Document.empty());

  TSlist headerList;
  auto append = [&headerList](const std::string& line) {
    // For the first line the list is new; after that the same head comes back. Releasing before
    // reset keeps the list from being freed while it is adopted again.
    if (curl_slist* grown = curl_slist_append(headerList.get(), line.c_str())) {
      static_cast<void>(headerList.release());  // the same list, now longer
      headerList.reset(grown);
    }
  };
  for (const std::string& line : lines) append(line);
  // Headers the library would add on its own unless told otherwise.
  for (const auto& [name, value] : PreferredHeaders.Entries())
    if (value.empty()) append(name + ":");
  // "Expect: 100-continue" is sent only with Status100, a body and protocol 1.1; otherwise the
  // empty "Expect:" keeps libcurl from adding the header to larger bodies.
  append(Status100 && hasBody && Protocol == "1.1" ? "Expect: 100-continue" : "Expect:");

  CURL* easy = FHandles->Easy.get();
  // Clears options left from the previous call, such as NOBODY, CUSTOMREQUEST or proxy
  // credentials.
  curl_easy_reset(easy);
  TCall call(*this, head);
  // When a body is sent, Document is that body and must stay in place; only otherwise is its
  // buffer reused.
  if (!hasBody) {
    // The former answer's buffer takes the new one, sparing a fresh allocation.
    call.Body = std::move(Document);
    call.Body.clear();
  }
  // libcurl writes into this buffer during the transfer; it lives until HTTPMethod returns.
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, Protocol == "1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  // Redirects come back as answers; THttp follows "Location" itself.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // A 512 KiB receive buffer means fewer, larger OnBody calls.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
  // No Accept-Encoding is generated here, and a body sent compressed stays compressed in Document.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList.get());
  if (head) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (hasBody) {
    // libcurl does not copy this data, so Document must stay unchanged until the transfer ends.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, Document.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Document.size()));
  }
  // Any other verb is sent by name, with a body only as hasBody decides.
  if (method != "GET" && method != "HEAD" && method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TCall::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &call);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TCall::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &call);
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &TCall::OnDebug);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &call);
  // Without VERBOSE, libcurl never calls the debug callback, and RequestText stays empty.
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &TCall::OnConnected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &call);
  // Negative values become 0, which libcurl takes as its own default connect timeout.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(ConnectionTimeout, 0)));
  // A name lookup stuck in the system's resolver is left to finish on its
  // own instead of holding up the end of a call that gave up.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);

  // Only the proxy set here counts; the process environment names none.
  std::string proxy;
  if (!SocksIP.empty()) {
    // Any SOCKS type other than stSocks4 uses socks5h, where the proxy resolves host names.
    proxy = SocksType == TSocksType::stSocks4 ? "socks4://" : "socks5h://";
    proxy.append(SocksIP).append(":").append(SocksPort);
    if (SocksType == TSocksType::stSocks5 && !SocksUsername.empty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, SocksUsername.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, SocksPassword.c_str());
    }
  } else if (!ProxyHost.empty()) {
    proxy = "http://";
    proxy.append(ProxyHost);
    if (!ProxyPort.empty()) proxy.append(":").append(ProxyPort);
    if (!ProxyUser.empty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
    }
  }
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  // No host is exempt from the proxy.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  // The proxy's CONNECT answer never reaches OnHeader, so Code and Headers describe the origin.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  // Server certificates are checked unless explicitly waived.
  const bool verify = !EnvFlag("CORVELA_TLS_NO_VERIFY");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
  // A non-empty SSL_CERT_FILE replaces the default CA bundle.
  if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle)
    curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
  curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, "DEFAULT");

  // Referer already went into the lines, and clearing it means each request must set it again.
  Referer.clear();
  if (OnConnecting) OnConnecting(lines);
  // OnConnecting may call Abort; in that case ECONNABORTED is recorded without any connection
  // being made.
  if (FStopped) {
    Fail(ECONNABORTED, "Stopped");
    return false;
  }

  CURLM* multi = FHandles->Multi.get();
  CURLcode result = CURLE_OK;
  int stopError = 0;
  // A Deadline of 0 or less means there is no overall limit.
  const auto end = Deadline > 0 ? TClock::now() + std::chrono::milliseconds(Deadline) : TClock::time_point::max();
  {
    TAttached attached(multi, easy);
    for (bool done = false; !done;) {
      int running = 0;
      // A multi-handle failure ends the call as a generic failure, which ErrnoOf maps to EPROTO
      // unless the OS reported an errno.
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      // Drains every queued message; with one easy handle attached, a DONE message is this call's.
      while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        if (message->msg == CURLMSG_DONE) {
          result = message->data.result;
          done = true;
        }
      // A kept exception ends the loop even while libcurl still runs.
      if (done || call.Error) break;
      const auto now = TClock::now();
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - call.LastActivity);
      // Abort takes precedence over the timeouts; idle time counts from the last callback
      // activity.
      if (FStopped) stopError = ECONNABORTED;
      else if ((Timeout > 0 && idle.count() >= Timeout) || now >= end) stopError = ETIMEDOUT;
      if (stopError) break;
      // e.g. Timeout 30000 and 200 ms idle leave 29800, clamped to a 100 ms poll; a deadline 40 ms
      // away gives 40. The 100 ms cap lets the flags and the deadline be checked often.
      long left = Timeout > 0 ? static_cast<long>(Timeout - idle.count()) : 100;
      if (end != TClock::time_point::max())
        left = std::min(left, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
      // Returns early on socket activity or on the wakeup sent by Abort.
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp(left, 1L, 100L)), nullptr);
    }
  }

  // A callback's exception takes precedence over every other outcome; the failure is recorded
  // before it is raised again.
  if (call.Error) {
    Fail(ECANCELED, "Canceled by a callback");
    std::rethrow_exception(call.Error);
  }
  if (stopError || call.TooLarge || result != CURLE_OK) {
    // OnRequestSent still sees what went out when no answer came.
    call.ReportRequestSent();
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    if (stopError) Fail(stopError, stopError == ETIMEDOUT ? "Timeout" : "Stopped");
    else if (call.TooLarge) Fail(EFBIG, "Answer too large");
    else Fail(ErrnoOf(result, osErrno), *errorText ? errorText : curl_easy_strerror(result));
    return false;
  }
  call.ReportRequestSent();
  // The last status line's code: an answer after "100 Continue" replaced the earlier one.
  ResultCode = call.Code;
  Headers = std::move(call.Headers);
  Document = std::move(call.Body);
  // MimeType stays empty when the answer has no Content-Type.
  MimeType.clear();
  for (const std::string& line : Headers)
    if (SameName(LineName(line), "content-type")) {
      MimeType = LineValue(line);
      break;
    }
  // Cookies are taken from every completed answer, redirects and error statuses included.
  TakeSetCookies(Headers, Cookies);
  LastError = 0;
  LastErrorDesc.clear();
  // OnDocumentRead fires only for answers that may carry a body: not for HEAD, 1xx, 204 or 304, so
  // a 404 with a body still fires it.
  const bool bodyRead = !head && ResultCode >= 200 && ResultCode != 204 && ResultCode != 304;
  if (bodyRead && OnDocumentRead) OnDocumentRead();
  return true;
}

}  // namespace corvela

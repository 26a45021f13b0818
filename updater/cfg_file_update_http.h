// The HTTP wrapper of the update downloader: one client reused for every
// request of a run, asking for gzip and inflating what comes back gzipped.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "net/http.h"
#include "net/proxy.h"
#include "util/exception.h"

namespace corvela {

// The most an answer of the update server may hold, as sent and once
// inflated; no real answer comes near. Past it the answer has failed.
inline constexpr size_t kListAnswerLimit = size_t{64} << 20;   // an update list, also of one file
inline constexpr size_t kFileAnswerLimit = size_t{256} << 20;  // a file revision

// A body that was announced as compressed and does not inflate.
class EDecompressionError : public Exception {
 public:
  using Exception::Exception;
};

class TCfgFileUpdateHttp {
 public:
  // A client that follows redirects itself, keeps the Referer chain and
  // sends "Accept-Encoding: gzip"; network failures are recorded, not raised.
  TCfgFileUpdateHttp();
  virtual ~TCfgFileUpdateHttp();
  TCfgFileUpdateHttp(const TCfgFileUpdateHttp&) = delete;
  TCfgFileUpdateHttp& operator=(const TCfgFileUpdateHttp&) = delete;

  virtual void SetProxy(const TProxyItem* item);
  // Returns for every answer and failure; a failure, also an answer larger
  // than `limit` bytes, reads as status 500 with an empty body.
  virtual void Get(std::u16string_view url, size_t limit);

  // Hands over the body of the last answer, inflated when its
  // Content-Encoding is exactly "gzip"; a second call gives nothing. A gzip
  // body that does not inflate within the limit gives nothing either, like
  // any other answer that failed on its way.
  std::string Result();
  int StatusCode() const { return FHttp->StatusCode(); }

 private:
  std::unique_ptr<THttp> FHttp;
  size_t FLimit = kListAnswerLimit;
};

// Inflates a zlib or gzip stream (the header is detected) into `target`,
// which it replaces; raises EDecompressionError for a broken stream and for
// one that inflates to more than `limit` bytes, stopping right there.
void DecompressData(std::string_view source, std::string& target, size_t limit = kFileAnswerLimit);

}  // namespace corvela

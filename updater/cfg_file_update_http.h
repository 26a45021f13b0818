// The HTTP wrapper of the update downloader: one client reused for every
// request of a run, asking for gzip and inflating what comes back gzipped.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/http.h"
#include "net/proxy.h"
#include "util/exception.h"

namespace corvela {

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
  // Returns for every answer and failure; a failure reads as status 500
  // with an empty body.
  virtual void Get(std::u16string_view url);

  // The body of the last answer, inflated when its Content-Encoding is
  // exactly "gzip".
  const std::string& Result();
  int StatusCode() const { return FHttp->StatusCode(); }

 private:
  std::string FDataStream;
  std::unique_ptr<THttp> FHttp;
};

// Inflates a zlib or gzip stream (the header is detected) into `target`,
// which it replaces; raises EDecompressionError for a broken stream.
void DecompressData(std::string_view source, std::string& target);

}  // namespace corvela

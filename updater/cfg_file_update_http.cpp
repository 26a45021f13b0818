/*
 * Wraps the HTTP client for update requests and inflates gzip-encoded answers under a byte limit.
 * Get stores the limit and also caps the transferred body with it. Result then returns the body as
 * sent, or its inflated form. DecompressData applies the same limit to the inflated bytes, so Get
 * must come before Result.
 */
#include "updater/cfg_file_update_http.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "util/format.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// zlib's 15-bit window with automatic zlib/gzip header detection.
constexpr int kWindowBits = 47;
// Output grows in steps of 1 << 20 bytes (1 MiB), so a large limit is not allocated up front.
constexpr size_t kOutputStep = 1 << 20;

[[noreturn]] void Broken(std::u16string_view reason) {
  throw EDecompressionError(Format(Translate(u"Decompression error: %s"), {reason}));
}

[[noreturn]] void Broken(const z_stream& stream, int code) {
  Broken(NativeToWide(stream.msg ? stream.msg : zError(code)));
}

}  // namespace

void DecompressData(std::string_view source, std::string& target, size_t limit) {
  z_stream stream{};
  if (const int code = inflateInit2(&stream, kWindowBits); code != Z_OK) Broken(stream, code);
  // Frees zlib's state however the loop ends.
  struct TEnd {
    z_stream& Stream;
    ~TEnd() { inflateEnd(&Stream); }
  } end{stream};

  target.clear();
  // Takes the byte after a full target: any output there passes the limit.
  char spare = 0;
  int code = Z_OK;
  while (code != Z_STREAM_END) {
    if (stream.avail_in == 0 && !source.empty()) {
      // avail_in is a uInt, so input longer than UINT_MAX is fed in pieces.
      const size_t piece = std::min<size_t>(source.size(), UINT_MAX);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
      stream.avail_in = static_cast<uInt>(piece);
      source.remove_prefix(piece);
    }
    const size_t produced = target.size();
    // room drops to 0 once the limit is reached; with a limit of 10 and 10 bytes produced, one
    // more inflated byte raises.
    const size_t room = std::min(kOutputStep, limit - produced);
    if (room > 0) {
      target.resize(produced + room);
      stream.next_out = reinterpret_cast<Bytef*>(target.data() + produced);
    } else {
      stream.next_out = reinterpret_cast<Bytef*>(&spare);
    }
    // inflate needs some output room, so at the limit it gets the single spare byte.
    stream.avail_out = static_cast<uInt>(std::max<size_t>(room, 1));
    code = inflate(&stream, Z_NO_FLUSH);
    // The string is shrunk back to the bytes inflate actually wrote.
    if (room > 0) target.resize(produced + room - stream.avail_out);
    else if (stream.avail_out == 0) Broken(Format(u"more than %d bytes", {static_cast<int64_t>(limit)}));
    // Without input left and without the stream's end, the body was cut short.
    if (code == Z_BUF_ERROR ||
        (code == Z_OK && stream.avail_in == 0 && source.empty() && stream.avail_out != 0))
      code = Z_DATA_ERROR;
    if (code != Z_OK && code != Z_STREAM_END) Broken(stream, code);
  }
}

TCfgFileUpdateHttp::TCfgFileUpdateHttp() : FHttp(std::make_unique<THttp>()) {
  FHttp->AutoFollowRedirects = true;
  FHttp->AutoReferer = true;
  FHttp->SetHeaderPrefered(u"Accept-Encoding", u"gzip");
}

TCfgFileUpdateHttp::~TCfgFileUpdateHttp() = default;

void TCfgFileUpdateHttp::SetProxy(const TProxyItem* item) { ApplyProxyToHttpSend(item, &FHttp->HttpSend()); }

void TCfgFileUpdateHttp::Get(std::u16string_view url, size_t limit) {
  FLimit = limit;
  // MaxBodySize caps the body as transferred; FLimit is kept for the inflated size in Result.
  FHttp->HttpSend().MaxBodySize = limit;
  FHttp->Get(url);
}

std::string TCfgFileUpdateHttp::Result() {
  std::string& body = FHttp->HttpSend().Document;
  // A Content-Encoding other than exactly "gzip" returns the body as received, moved out of the
  // client.
  if (FHttp->HeaderValues(u"Content-Encoding") != u"gzip") return std::move(body);
  std::string inflated;
  try {
    DecompressData(body, inflated, FLimit);
  } catch (const EDecompressionError&) {
    // A damaged or oversized compressed body becomes an empty result, which the callers must
    // handle.
    return {};
  }
  return inflated;
}

}  // namespace corvela

#include "updater/cfg_file_update_http.h"

#include <zlib.h>

#include "util/format.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// zlib's 15-bit window with automatic zlib/gzip header detection.
constexpr int kWindowBits = 47;
constexpr size_t kOutputStep = 1 << 20;

[[noreturn]] void Broken(const z_stream& stream, int code) {
  const char* reason = stream.msg ? stream.msg : zError(code);
  throw EDecompressionError(Format(Translate(u"Decompression error: %s"), {NativeToWide(reason)}));
}

}  // namespace

void DecompressData(std::string_view source, std::string& target) {
  z_stream stream{};
  if (const int code = inflateInit2(&stream, kWindowBits); code != Z_OK) Broken(stream, code);
  // Frees zlib's state however the loop ends.
  struct TEnd {
    z_stream& Stream;
    ~TEnd() { inflateEnd(&Stream); }
  } end{stream};

  target.clear();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
  stream.avail_in = static_cast<uInt>(source.size());
  int code = Z_OK;
  while (code != Z_STREAM_END) {
    const size_t produced = target.size();
    target.resize(produced + kOutputStep);
    stream.next_out = reinterpret_cast<Bytef*>(target.data() + produced);
    stream.avail_out = static_cast<uInt>(kOutputStep);
    code = inflate(&stream, Z_NO_FLUSH);
    target.resize(produced + kOutputStep - stream.avail_out);
    // Without input left and without the stream's end, the body was cut short.
    if (code == Z_BUF_ERROR || (code == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) code = Z_DATA_ERROR;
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

void TCfgFileUpdateHttp::Get(std::u16string_view url) { FHttp->Get(url); }

const std::string& TCfgFileUpdateHttp::Result() {
  if (FHttp->HeaderValues(u"Content-Encoding") == u"gzip") DecompressData(FHttp->ResultRaw(), FDataStream);
  else FDataStream = FHttp->ResultRaw();
  return FDataStream;
}

}  // namespace corvela

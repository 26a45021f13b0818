/*
 * Decides from an Accept-Encoding value whether a client takes gzip, and compresses a whole answer
 * into one gzip stream. AcceptsGzip splits the list at commas, trims each coding with TrimBlanks
 * and reads its weight with Weight. GzipCompress runs zlib once over the whole buffer and keeps no
 * state between calls.
 */
#include "tools/update_server/gzip.h"

#include <zlib.h>

#include <charconv>
#include <climits>
#include <stdexcept>

#include "util/strings.h"
#include "util/unicode.h"

namespace corvela::update_server {
namespace {

// Only spaces and tabs are trimmed, and text made only of them gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The weight of one list item ("gzip;q=0.5"): 1 unless a "q" parameter
// says otherwise; 0 for a weight that cannot be read.
double Weight(std::string_view parameters) {
  // Parameters are read in order and the first "q" parameter decides, so others such as "level=1"
  // are passed over.
  while (!parameters.empty()) {
    const size_t end = parameters.find(';');
    const std::string_view parameter = TrimBlanks(parameters.substr(0, end));
    // A bare "q=" fails the size check and is passed over like any other parameter.
    if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
      double weight = 0;
      const auto [last, error] = std::from_chars(parameter.data() + 2, parameter.data() + parameter.size(), weight);
      // The number must fill the rest of the parameter: "q=0.5" gives 0.5, while "q=0.5x" or
      // "q=abc" gives 0.
      return error == std::errc() && last == parameter.data() + parameter.size() ? weight : 0;
    }
    parameters = end == std::string_view::npos ? std::string_view() : parameters.substr(end + 1);
  }
  return 1;
}

}  // namespace

bool AcceptsGzip(std::string_view acceptEncoding) {
  // -1 marks a coding that is not listed, so a listed "gzip;q=0" (weight 0) differs from no gzip
  // item at all.
  double gzip = -1, any = -1;
  while (!acceptEncoding.empty()) {
    const size_t end = acceptEncoding.find(',');
    const std::string_view item = acceptEncoding.substr(0, end);
    const size_t semicolon = item.find(';');
    const std::u16string coding = NativeToWide(TrimBlanks(item.substr(0, semicolon)));
    const double weight = semicolon == std::string_view::npos ? 1 : Weight(item.substr(semicolon + 1));
    // A later item for the same coding replaces the weight of an earlier one.
    if (SameText(coding, u"gzip"))
      gzip = weight;
    else if (coding == u"*")
      any = weight;
    acceptEncoding = end == std::string_view::npos ? std::string_view() : acceptEncoding.substr(end + 1);
  }
  // A listed gzip decides alone: "gzip;q=0, *" gives false although "*" has weight 1, while "br,
  // *;q=0.3" gives true through "*".
  return gzip >= 0 ? gzip > 0 : any > 0;
}

std::string GzipCompress(std::string_view bytes) {
  // zlib counts input and output in uInt, so this limit keeps the input, and the deflateBound size
  // made from it, within those counts.
  if (bytes.size() > UINT_MAX / 2) throw std::length_error("too large to compress at once");
  z_stream stream{};
  // Window bits 15 + 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib cannot start compressing");
  // The buffer is sized with deflateBound, so one deflate call with Z_FINISH can write the whole
  // stream.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  // The output is cut to the bytes written, and total_out is read before deflateEnd releases the
  // stream.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("zlib cannot compress");
  return out;
}

}  // namespace corvela::update_server

// The gzip transfer coding of the server's answers.
#pragma once

#include <string>
#include <string_view>

namespace corvela::update_server {

// True when an "Accept-Encoding" value admits gzip: "gzip" (or, without
// it, "*") listed with a weight above zero.
bool AcceptsGzip(std::string_view acceptEncoding);

// `bytes` as a gzip stream.
std::string GzipCompress(std::string_view bytes);

}  // namespace corvela::update_server

// A gzip or zlib answer body, inflated under a limit.
#include <zlib.h>

#include "fuzz/fuzz_support.h"
#include "updater/cfg_file_update_http.h"

namespace corvela {
namespace {

// Small enough that the fuzzer meets the limit often.
constexpr size_t kLimit = 1 << 20;

bool Inflates(std::string_view source, std::string& target, size_t limit) {
  try {
    DecompressData(source, target, limit);
    return true;
  } catch (const EDecompressionError&) {
    return false;
  }
}

std::string Deflated(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  const int code = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                             reinterpret_cast<const Bytef*>(plain.data()), plain.size(), Z_BEST_SPEED);
  FUZZ_CHECK(code == Z_OK);
  packed.resize(size);
  return packed;
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvela;
  const std::string_view body = fuzz::Bytes(data, size);
  std::string plain;
  if (!Inflates(body, plain, kLimit)) {
    // The raw bytes, deflated by us, always come back whole.
    const std::string raw(body);
    std::string back;
    FUZZ_CHECK(Inflates(Deflated(raw), back, raw.size()) && back == raw);
    return 0;
  }
  FUZZ_CHECK(plain.size() <= kLimit);
  // The limit is exact: the same body fits a limit of its inflated size and
  // fails one byte less.
  std::string again;
  FUZZ_CHECK(Inflates(body, again, plain.size()) && again == plain);
  if (!plain.empty()) FUZZ_CHECK(!Inflates(body, again, plain.size() - 1));
  return 0;
}

// The enciphered storage against the physical limit of its format: a bare
// AES-128-ECB pass of OpenSSL over the same bytes, done twice.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench/ratio_reporter.h"
#include "persistence/data_cipher.h"

namespace {

std::string RandomBytes(size_t size) {
  std::mt19937_64 random(42);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Size the bare pass works on: what EncodeData enciphers for `size` bytes.
size_t StoredSize(size_t size) { return (size + 4 + 15) / 16 * 16; }

void BM_EncodeData(benchmark::State& state) {
  const std::string plain = RandomBytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(corvela::EncodeData(plain));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecodeData(benchmark::State& state) {
  const std::string stored = corvela::EncodeData(RandomBytes(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(corvela::DecodeData(stored));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

class TBareCipher {
 public:
  TBareCipher() : FCtx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
    static const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EVP_EncryptInit_ex(FCtx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(FCtx.get(), 0);
  }
  void Pass(const std::string& in, std::string& out) {
    int produced = 0;
    EVP_EncryptUpdate(FCtx.get(), reinterpret_cast<unsigned char*>(out.data()), &produced,
                      reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> FCtx;
};

// Two passes in place over a buffer that stays allocated and warm.
void BM_BareAesEcbTwice(benchmark::State& state) {
  std::string buffer = RandomBytes(StoredSize(state.range(0)));
  TBareCipher cipher;
  for (auto _ : state) {
    cipher.Pass(buffer, buffer);
    cipher.Pass(buffer, buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same two passes into a new byte string, as any operation that returns
// its result must produce one: the first pass writes the new buffer.
void BM_BareAesEcbTwiceNewBuffer(benchmark::State& state) {
  const std::string input = RandomBytes(StoredSize(state.range(0)));
  TBareCipher cipher;
  for (auto _ : state) {
    std::string output(input.size(), '\0');
    cipher.Pass(input, output);
    cipher.Pass(output, output);
    benchmark::DoNotOptimize(output);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr int64_t kMiB = 1 << 20;
BENCHMARK(BM_BareAesEcbTwice)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAesEcbTwiceNewBuffer)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeData)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeData)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<corvela::bench::TRatio> ratios;
  for (const std::string size : {"1048576", "67108864"}) {
    for (const std::string op : {"BM_EncodeData/", "BM_DecodeData/"}) {
      ratios.push_back({op + size, "BM_BareAesEcbTwice/" + size, "the bare cipher in place"});
      ratios.push_back({op + size, "BM_BareAesEcbTwiceNewBuffer/" + size, "the bare cipher into a new buffer"});
    }
  }
  return corvela::bench::RunWithRatios(argc, argv, std::move(ratios));
}

#include "persistence/data_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "util/exception.h"

namespace corvela {
namespace {

// Shared by every program that reads or writes the product's data files;
// changing it makes every stored file unreadable.
constexpr unsigned char kKey[16] = {0x43, 0x6F, 0x72, 0x76, 0x65, 0x6C, 0x61, 0x2D,
                                    0x51, 0x58, 0x2D, 0x44, 0x61, 0x74, 0x61, 0x21};

constexpr size_t kBlock = 16;
constexpr size_t kTrailer = 4;
// Both passes run over one chunk while it is in the cache.
constexpr size_t kChunk = 64 * 1024;

struct TCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The built-in key, set up once for any number of runs.
class TBlockCipher {
 public:
  explicit TBlockCipher(bool encipher) : FCtx(EVP_CIPHER_CTX_new()) {
    if (!FCtx || EVP_CipherInit_ex(FCtx.get(), EVP_aes_128_ecb(), nullptr, kKey, nullptr, encipher ? 1 : 0) != 1)
      throw Exception(u"The cipher of the data files is not available.");
    EVP_CIPHER_CTX_set_padding(FCtx.get(), 0);
  }

  // Enciphers (or deciphers) `size` bytes, a whole number of blocks, twice in
  // place.
  void Twice(char* bytes, size_t size) {
    auto* data = reinterpret_cast<unsigned char*>(bytes);
    for (size_t offset = 0; offset < size; offset += kChunk) {
      const int length = static_cast<int>(std::min(kChunk, size - offset));
      for (int pass = 0; pass < 2; ++pass) {
        int produced = 0;
        if (EVP_CipherUpdate(FCtx.get(), data + offset, &produced, data + offset, length) != 1 || produced != length)
          throw Exception(u"The cipher of the data files failed.");
      }
    }
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree> FCtx;
};

// The plain length that the deciphered last block of a stored form of
// `storedSize` bytes gives; nothing when it does not fit the blocks.
std::optional<size_t> PlainLength(std::string_view lastBlock, size_t storedSize) {
  uint32_t length = 0;
  for (size_t i = 0; i < kTrailer; ++i)
    length |= static_cast<uint32_t>(static_cast<unsigned char>(lastBlock[kBlock - kTrailer + i])) << (8 * i);
  // Any fill is read past, also whole blocks of it that another writer left.
  if (length > storedSize - kTrailer) return std::nullopt;
  return length;
}

size_t WholeBlocks(size_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

}  // namespace

std::string EncodeData(std::string_view plain) {
  if (plain.empty()) return {};
  if (plain.size() > UINT32_MAX - kBlock) throw Exception(u"The data is too large to be stored.");
  const auto length = static_cast<uint32_t>(plain.size());
  const size_t total = WholeBlocks(plain.size() + kTrailer);
  std::string stored;
  stored.reserve(total);
  stored.append(plain);
  stored.append(total - kTrailer - plain.size(), '\0');
  for (int shift = 0; shift < 32; shift += 8) stored += static_cast<char>((length >> shift) & 0xFF);
  TBlockCipher(true).Twice(stored.data(), stored.size());
  return stored;
}

std::optional<std::string> DecodeData(std::string_view stored) {
  if (stored.empty()) return std::string();
  if (stored.size() % kBlock != 0) return std::nullopt;
  std::string plain(stored);
  TBlockCipher(false).Twice(plain.data(), plain.size());
  const std::optional<size_t> length = PlainLength(std::string_view(plain).substr(plain.size() - kBlock), plain.size());
  if (!length) return std::nullopt;
  plain.resize(*length);
  return plain;
}

std::optional<std::string> DecodeDataStart(std::string_view stored, size_t count) {
  if (stored.empty()) return std::string();
  if (stored.size() % kBlock != 0) return std::nullopt;
  TBlockCipher cipher(false);
  // Blocks are enciphered each on its own, so the last one alone gives the
  // length that the whole decode checks.
  char lastBlock[kBlock];
  stored.copy(lastBlock, kBlock, stored.size() - kBlock);
  cipher.Twice(lastBlock, kBlock);
  const std::optional<size_t> length = PlainLength(std::string_view(lastBlock, kBlock), stored.size());
  if (!length) return std::nullopt;
  const size_t taken = std::min(count, *length);
  std::string plain(stored.substr(0, WholeBlocks(taken)));
  cipher.Twice(plain.data(), plain.size());
  plain.resize(taken);
  return plain;
}

std::string DecodeDataPrefix(std::string_view stored, size_t count) {
  const size_t taken = std::min(count, stored.size());
  std::string plain(stored.substr(0, std::min(stored.size() / kBlock * kBlock, WholeBlocks(taken))));
  TBlockCipher(false).Twice(plain.data(), plain.size());
  plain.resize(std::min(plain.size(), taken));
  return plain;
}

}  // namespace corvela

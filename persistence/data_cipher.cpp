#include "persistence/data_cipher.h"

#include <openssl/evp.h>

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

// Enciphers (or deciphers) `buffer`, a whole number of blocks, twice in place.
void CipherTwice(std::string& buffer, bool encipher) {
  std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, kKey, nullptr, encipher ? 1 : 0) != 1)
    throw Exception(u"The cipher of the data files is not available.");
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  auto* data = reinterpret_cast<unsigned char*>(buffer.data());
  for (size_t offset = 0; offset < buffer.size(); offset += kChunk) {
    const int length = static_cast<int>(std::min(kChunk, buffer.size() - offset));
    for (int pass = 0; pass < 2; ++pass) {
      int produced = 0;
      if (EVP_CipherUpdate(ctx.get(), data + offset, &produced, data + offset, length) != 1 || produced != length)
        throw Exception(u"The cipher of the data files failed.");
    }
  }
}

}  // namespace

std::string EncodeData(std::string_view plain) {
  if (plain.empty()) return {};
  if (plain.size() > UINT32_MAX - kBlock) throw Exception(u"The data is too large to be stored.");
  const auto length = static_cast<uint32_t>(plain.size());
  const size_t total = (plain.size() + kTrailer + kBlock - 1) / kBlock * kBlock;
  std::string stored;
  stored.reserve(total);
  stored.append(plain);
  stored.append(total - kTrailer - plain.size(), '\0');
  for (int shift = 0; shift < 32; shift += 8) stored += static_cast<char>((length >> shift) & 0xFF);
  CipherTwice(stored, true);
  return stored;
}

std::optional<std::string> DecodeData(std::string_view stored) {
  if (stored.empty()) return std::string();
  if (stored.size() % kBlock != 0) return std::nullopt;
  std::string plain(stored);
  CipherTwice(plain, false);
  uint32_t length = 0;
  for (size_t i = 0; i < kTrailer; ++i)
    length |= static_cast<uint32_t>(static_cast<unsigned char>(plain[plain.size() - kTrailer + i])) << (8 * i);
  // Any fill is read past, also whole blocks of it that another writer left.
  if (length > plain.size() - kTrailer) return std::nullopt;
  plain.resize(length);
  return plain;
}

std::string DecodeDataPrefix(std::string_view stored) {
  std::string plain(stored.substr(0, stored.size() / kBlock * kBlock));
  CipherTwice(plain, false);
  return plain;
}

}  // namespace corvela

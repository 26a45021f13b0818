/*
 * Computes the update checksum by folding the 16-byte MD5 digest, taken with OpenSSL's EVP_Digest,
 * into 32 bits; a failed or short digest raises.
 */
#include "updater/records/update_hash.h"

#include <openssl/evp.h>

#include "util/exception.h"

namespace corvela {

uint32_t CfgFileUpdateHash(std::string_view bytes) {
  unsigned char digest[16];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
    throw Exception(u"The MD5 digest is not available.");
  uint32_t hash = 0;
  // Digest bytes 0 to 3 form the first word, lowest byte first.
  for (int word = 0; word < 4; ++word)
    for (int byte = 0; byte < 4; ++byte) hash ^= static_cast<uint32_t>(digest[4 * word + byte]) << (8 * byte);
  return hash;
}

}  // namespace corvela

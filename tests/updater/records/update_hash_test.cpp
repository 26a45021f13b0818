#include "updater/records/update_hash.h"

#include <gtest/gtest.h>

namespace corvela {
namespace {

TEST(CfgFileUpdateHash, XorsTheFourDigestWords) {
  EXPECT_EQ(CfgFileUpdateHash("abc"), 0x275FA452u);
  EXPECT_EQ(CfgFileUpdateHash(""), 0x3B75655Eu);
  // Bytes beyond ASCII and NUL count like any other.
  EXPECT_NE(CfgFileUpdateHash(std::string("a\0b", 3)), CfgFileUpdateHash("ab"));
}

}  // namespace
}  // namespace corvela

#include "net/http_module.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "util/boot_trace.h"

namespace corvela {
namespace {

TEST(HttpModuleTest, StartUpRunsOnceBetweenItsTraceLines) {
  test::TTempDir dir;
  test::TScopedEnv data("XDG_DATA_HOME", dir.Path().string());
  StartBootTraceModule();
  StartHttpModule();
  StartHttpModule();
  StopHttpModule();
  StopHttpModule();
  StopBootTraceModule();
  const std::string log = test::ReadBytes(dir.Path() / "Corvela/BootStrap.log");
  const size_t before = log.find("]: Before QXHttp (");
  ASSERT_NE(before, std::string::npos) << log;
  const size_t end = log.find("]: End QXHttp (");
  EXPECT_LT(before, end);
  EXPECT_EQ(log.find("QXHttp", end + 10), std::string::npos) << log;
}

}  // namespace
}  // namespace corvela

// Every seed and every kept crash input of each fuzz harness, run through the
// harness's own checks: a check that fails stops this program.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#define CORVELA_FUZZ_HARNESS(name) extern "C" int name##_TestOneInput(const uint8_t* data, size_t size);
#include "fuzz_harnesses.inc"
#undef CORVELA_FUZZ_HARNESS

namespace {

struct THarness {
  const char* Name;
  int (*TestOneInput)(const uint8_t*, size_t);
};

const std::vector<THarness>& Harnesses() {
  static const std::vector<THarness> harnesses = {
#define CORVELA_FUZZ_HARNESS(name) {#name, name##_TestOneInput},
#include "fuzz_harnesses.inc"
#undef CORVELA_FUZZ_HARNESS
  };
  return harnesses;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<THarness> {};

TEST_P(FuzzReplay, SeedsAndKeptCrashInputsPassTheHarness) {
  const THarness& harness = GetParam();
  const std::filesystem::path root = CORVELA_FUZZ_DIR;
  // Every harness has seeds: a missing folder would pass unseen.
  ASSERT_TRUE(std::filesystem::is_directory(root / "corpus" / harness.Name));
  for (const char* folder : {"corpus", "regressions"}) {
    const std::filesystem::path inputs = root / folder / harness.Name;
    if (!std::filesystem::is_directory(inputs)) continue;
    for (const auto& file : std::filesystem::directory_iterator(inputs)) {
      // Shown before the run, since a failed check ends the program.
      std::cerr << "replaying " << file.path() << std::endl;
      const std::string bytes = Bytes(file.path());
      harness.TestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplay, ::testing::ValuesIn(Harnesses()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

// What the fuzz harnesses share: a check that stops the run with a message,
// and the process set-up of the harnesses that need the shared modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// Stops the run when `condition` fails: the fuzzer keeps the input, the
// replay test fails.
#define FUZZ_CHECK(condition) \
  ((condition) ? void() : ::corvela::fuzz::CheckFailed(#condition, __FILE__, __LINE__))

namespace corvela::fuzz {

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Points the user's folders (data, documents, temporary) at a private
// temporary folder, removed at exit, and starts every shared module once.
// Returns that folder.
const std::filesystem::path& StartModules();

}  // namespace corvela::fuzz

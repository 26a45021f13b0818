// Header lines of an HTTP answer: the cookies taken from "Set-Cookie" lines,
// which go back to the server in the next request's "Cookie" header, and
// the lines as a log shows them.
#include <algorithm>
#include <cctype>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "net/http_transport.h"

namespace corvela {
namespace {

std::vector<std::string> HeaderLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

void CheckCookies(const std::vector<std::string>& lines) {
  TNameValueList cookies;
  TakeSetCookies(lines, cookies);
  std::vector<std::string> names;
  std::vector<std::string> again;
  for (const auto& [name, value] : cookies.Entries()) {
    // Each pair is sent back as "name=value" joined by "; " in one header
    // line: nothing in it may end that line or split the pair.
    FUZZ_CHECK(!name.empty() && name.find_first_of("=;") == std::string::npos);
    FUZZ_CHECK(value.find(';') == std::string::npos);
    FUZZ_CHECK(!HasControl(name) && !HasControl(value));
    FUZZ_CHECK(name.front() != ' ' && name.back() != ' ');
    names.push_back(Lower(name));
    again.push_back("Set-Cookie: " + name + "=" + value);
  }
  std::sort(names.begin(), names.end());
  FUZZ_CHECK(std::adjacent_find(names.begin(), names.end()) == names.end());
  // The cookies as a server would set them again read the same.
  TNameValueList reread;
  TakeSetCookies(again, reread);
  FUZZ_CHECK(reread.Entries() == cookies.Entries());
}

void CheckLoggedLine(const std::string& line) {
  const std::string logged = LoggedHeaderLine(line);
  const size_t colon = line.find(':');
  if (logged == line) return;
  // Only a header that carries credentials is changed, and only its value.
  FUZZ_CHECK(colon != std::string::npos);
  FUZZ_CHECK(logged == line.substr(0, colon) + ": ***");
  std::string name = Lower(line.substr(0, colon));
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
  name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
  FUZZ_CHECK(name == "authorization" || name == "proxy-authorization" || name == "cookie" || name == "set-cookie");
}

}  // namespace
}  // namespace corvela

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = corvela::HeaderLines(corvela::fuzz::Bytes(data, size));
  corvela::CheckCookies(lines);
  for (const std::string& line : lines) corvela::CheckLoggedLine(line);
  return 0;
}

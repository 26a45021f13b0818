/*
 * Next cuts the text at the next CR or LF. It keeps the position of the next LF across calls, so
 * each line needs only the shorter CR search up to that LF.
 */
#include "util/line_reader.h"

#include <cstring>

namespace corvela {

bool TLineReader::Next(std::string_view& line) {
  if (FAt >= FText.size()) return false;
  // The cached LF is reused until the read position has passed it.
  if (FNextLf == kUnknown || FNextLf < FAt) {
    const void* lf = std::memchr(FText.data() + FAt, '\n', FText.size() - FAt);
    FNextLf = lf ? static_cast<const char*>(lf) - FText.data() : FText.size();
  }
  const void* cr = std::memchr(FText.data() + FAt, '\r', FNextLf - FAt);
  const size_t end = cr ? static_cast<const char*>(cr) - FText.data() : FNextLf;
  line = FText.substr(FAt, end - FAt);
  FAt = end;
  // A CR followed by an LF is one line break, while two CRs in a row give an empty line between
  // them.
  if (FAt < FText.size() && FText[FAt] == '\r') ++FAt;
  if (FAt < FText.size() && FText[FAt] == '\n') ++FAt;
  return true;
}

}  // namespace corvela

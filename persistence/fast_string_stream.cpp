/*
 * Keeps one growable buffer with a size and a read/write position that Read, Write and Seek all
 * share. Write grows the buffer through Reserve and may extend the size. The string accessors and
 * stream-to-stream copies work on the whole content, whatever the position is.
 */
#include "persistence/fast_string_stream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "util/exception.h"

namespace corvela {

TFastStringStream::TFastStringStream(std::string_view bytes) {
  WriteAnsiString(bytes);
  FPosition = 0;
}

TFastStringStream::TFastStringStream(std::u16string_view text) {
  WriteWideString(text);
  FPosition = 0;
}

void TFastStringStream::Reserve(int64_t required) {
  if (required <= FCapacity) return;
  // Growth adds the delta on top of what is needed: with 3000 bytes required and a delta of 2048,
  // the new capacity is 5048.
  const int64_t capacity = required + FSizeDelta;
  if (capacity > std::numeric_limits<int32_t>::max()) throw Exception(u"Out of memory while expanding memory stream");
  auto grown = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(capacity));
  if (FSize > 0) std::memcpy(grown.get(), FStart.get(), static_cast<size_t>(FSize));
  FStart = std::move(grown);
  FCapacity = static_cast<int32_t>(capacity);
}

int32_t TFastStringStream::Read(void* buffer, int32_t count) {
  // Seek may leave the position past the size, and in that case nothing is read.
  const int32_t available = std::max(0, FSize - FPosition);
  const int32_t copied = std::clamp(count, 0, available);
  if (copied > 0) std::memcpy(buffer, FStart.get() + FPosition, static_cast<size_t>(copied));
  FPosition += copied;
  return copied;
}

int32_t TFastStringStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // Bytes from this stream's own buffer (a stream saved into itself) would
  // be freed by the growth below or overlap the target; copy them first.
  const char* source = static_cast<const char*>(buffer);
  const std::less<const char*> before;
  // std::less gives a total order even for pointers into unrelated arrays, which plain < does not
  // promise.
  if (FStart && !before(source, FStart.get()) && before(source, FStart.get() + FCapacity)) {
    const std::string copy(source, static_cast<size_t>(count));
    return Write(copy.data(), count);
  }
  const int64_t end = int64_t{FPosition} + count;
  Reserve(end);
  // A position beyond the end leaves a gap; it reads as zero bytes.
  if (FPosition > FSize) std::memset(FStart.get() + FSize, 0, static_cast<size_t>(FPosition - FSize));
  std::memcpy(FStart.get() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = static_cast<int32_t>(end);
  FSize = std::max(FSize, FPosition);
  return count;
}

int32_t TFastStringStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : FSize;
  // Seeking past the end is allowed, but the position is clamped to the range 0 to INT32_MAX.
  FPosition = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, std::numeric_limits<int32_t>::max()));
  return FPosition;
}

std::string TFastStringStream::DataAnsiString() const {
  return FSize > 0 ? std::string(FStart.get(), static_cast<size_t>(FSize)) : std::string();
}

std::u16string TFastStringStream::DataWideString() const {
  // An odd trailing byte is dropped, so five bytes give two characters.
  std::u16string text(static_cast<size_t>(FSize / 2), u'\0');
  if (!text.empty()) std::memcpy(text.data(), FStart.get(), text.size() * 2);
  return text;
}

void TFastStringStream::WriteAnsiString(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw Exception(u"Out of memory while expanding memory stream");
  Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TFastStringStream::WriteWideString(std::u16string_view text) {
  WriteAnsiString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

void TFastStringStream::LoadFromStream(const TFastStringStream& source) {
  if (&source == this) {
    FPosition = 0;
    return;
  }
  // The size is zeroed before Reserve so that a growth does not copy the old content into the new
  // buffer.
  FSize = 0;
  FPosition = 0;
  Reserve(source.FSize);
  if (source.FSize > 0) std::memcpy(FStart.get(), source.FStart.get(), static_cast<size_t>(source.FSize));
  FSize = source.FSize;
}

void TFastStringStream::SaveToStream(TFastStringStream& target) const {
  // Appends at the target's position. When the target is this stream, the copy branch in Write
  // protects the source bytes.
  if (FSize > 0) target.Write(FStart.get(), FSize);
}

}  // namespace corvela

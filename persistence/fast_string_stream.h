// In-memory byte stream in which XML text is assembled and parsed and
// downloads are collected. Sizes are 32-bit, as in the files it feeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvela {

class TFastStringStream {
 public:
  enum TSeekOrigin { soBeginning, soCurrent, soEnd };

  TFastStringStream() = default;
  // Over a copy of the bytes, position 0.
  explicit TFastStringStream(std::string_view bytes);
  // Over a copy of the text's raw UTF-16 bytes, position 0.
  explicit TFastStringStream(std::u16string_view text);
  TFastStringStream(const TFastStringStream&) = delete;
  TFastStringStream& operator=(const TFastStringStream&) = delete;

  // Copies at most the bytes left; returns the count copied.
  int32_t Read(void* buffer, int32_t count);
  // Writes at the position, growing the stream as needed.
  int32_t Write(const void* buffer, int32_t count);
  int32_t Seek(int64_t offset, TSeekOrigin origin);

  int32_t Position() const { return FPosition; }
  int32_t Size() const { return FSize; }
  int32_t Capacity() const { return FCapacity; }
  // Extra room added whenever the buffer must grow.
  int32_t SizeDelta() const { return FSizeDelta; }
  void SetSizeDelta(int32_t delta) { FSizeDelta = delta > 0 ? delta : 1; }

  std::string DataAnsiString() const;
  std::u16string DataWideString() const;
  void WriteAnsiString(std::string_view bytes);
  void WriteWideString(std::u16string_view text);

  // Replaces the content by the whole content of `source`; position 0.
  void LoadFromStream(const TFastStringStream& source);
  void SaveToStream(TFastStringStream& target) const;

 private:
  void Reserve(int64_t required);

  std::unique_ptr<char[]> FStart;
  int32_t FPosition = 0;
  int32_t FCapacity = 0;
  int32_t FSize = 0;
  int32_t FSizeDelta = 2048;
};

}  // namespace corvela

/*
 * Tests TFastStringStream, an in-memory byte stream with a size, a position and a buffer capacity.
 * When a write does not fit, the capacity grows to the required size plus SizeDelta. Reads stop at
 * the size, and seeks are clamped to the range 0 through INT32_MAX but may leave the position past
 * the end. A later write then fills the gap with zero bytes, never with stale buffer contents.
 * Whole-stream load and save replace or append content, including when a stream is given itself.
 */
#include "persistence/fast_string_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "util/exception.h"

namespace corvela {
namespace {

using namespace std::string_literals;

std::string ReadAll(TFastStringStream& stream, int32_t count) {
  // The fill byte shows any part of the buffer that Read did not write, and the resize keeps only
  // the count Read returned.
  std::string buffer(static_cast<size_t>(count), '\x7F');
  buffer.resize(static_cast<size_t>(stream.Read(buffer.data(), count)));
  return buffer;
}

TEST(FastStringStream, StartsEmpty) {
  TFastStringStream stream;
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.SizeDelta(), 2048);
  EXPECT_EQ(stream.DataAnsiString(), "");
  EXPECT_EQ(stream.DataWideString(), u"");
  char byte = 'x';
  // An empty stream reads nothing and leaves the target byte untouched.
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_EQ(byte, 'x');
}

TEST(FastStringStream, ConstructsOverACopyOfBytes) {
  std::string source = "ab\0cd"s;
  TFastStringStream stream(source);
  // Changing the source afterwards must not change the stream, which holds its own bytes.
  source[0] = 'Z';
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.Size(), 5);
  // Construction reserves the content size plus the default delta: 5 + 2048 = 2053.
  EXPECT_EQ(stream.Capacity(), 5 + 2048);
  EXPECT_EQ(stream.DataAnsiString(), "ab\0cd"s);
  EXPECT_EQ(ReadAll(stream, 100), "ab\0cd"s);
}

TEST(FastStringStream, ConstructsOverRawUtf16Bytes) {
  const std::u16string text = u"h\u00E9\u20AC\U0001F600";
  TFastStringStream stream(std::u16string_view{text});
  EXPECT_EQ(stream.Position(), 0);
  // The text is five UTF-16 units, since the emoji is a surrogate pair, so the stream holds 10
  // bytes.
  EXPECT_EQ(stream.Size(), static_cast<int32_t>(text.size() * 2));
  EXPECT_EQ(stream.Capacity(), static_cast<int32_t>(text.size() * 2) + 2048);
  EXPECT_EQ(stream.DataWideString(), text);
  std::string raw(text.size() * 2, '\0');
  std::memcpy(raw.data(), text.data(), raw.size());
  // DataAnsiString gives the UTF-16 units as raw bytes in memory order, matching a plain memcpy.
  EXPECT_EQ(stream.DataAnsiString(), raw);
}

TEST(FastStringStream, GrowsToRequiredPlusSizeDeltaNotByDoubling) {
  struct TStep {
    int32_t Bytes;
    int32_t Capacity;
  };
  TFastStringStream stream;
  stream.SetSizeDelta(16);
  const std::vector<TStep> steps = {
      {10, 26},  // first room: 10 + 16
      {10, 26},  // 20 still fits
      {6, 26},   // exactly full
      {1, 43},   // 27 + 16
      {100, 143},
  };
  int32_t size = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(size);
    // With delta 16, growth happens only when a write overflows. The first write needs 10
    // (capacity 26); 20 and 26 still fit; 27 needs a new capacity of 27 + 16 = 43; 127 then gives
    // 143.
    stream.WriteAnsiString(std::string(static_cast<size_t>(step.Bytes), 'q'));
    size += step.Bytes;
    EXPECT_EQ(stream.Size(), size);
    EXPECT_EQ(stream.Capacity(), step.Capacity);
  }
  EXPECT_EQ(stream.DataAnsiString(), std::string(static_cast<size_t>(size), 'q'));
}

TEST(FastStringStream, SizeDeltaIsAtLeastOne) {
  TFastStringStream stream;
  for (int32_t delta : {0, -5}) {
    SCOPED_TRACE(delta);
    // A delta of zero or less is clamped to 1, so writing 3 bytes later gives a capacity of 3 + 1
    // = 4.
    stream.SetSizeDelta(delta);
    EXPECT_EQ(stream.SizeDelta(), 1);
  }
  stream.WriteAnsiString("abc");
  EXPECT_EQ(stream.Capacity(), 4);
}

// A stream whose buffer holds more bytes than its content, as after a load
// of something shorter: stale bytes must never show through.
class FastStringStreamWithStaleRoom : public testing::Test {
 protected:
  void SetUp() override {
    // Writing 64 X bytes and then loading 4 bytes leaves stale X bytes in the buffer beyond size
    // 4.
    Stream.WriteAnsiString(std::string(64, 'X'));
    Stream.LoadFromStream(TFastStringStream(std::string_view("abcd")));
    ASSERT_EQ(Stream.Size(), 4);
    ASSERT_GE(Stream.Capacity(), 64);
  }
  TFastStringStream Stream;
};

TEST_F(FastStringStreamWithStaleRoom, ReadCopiesAtMostWhatIsLeft) {
  char buffer[16];
  std::memset(buffer, '.', sizeof buffer);
  EXPECT_EQ(Stream.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 4), "abc.");
  EXPECT_EQ(Stream.Position(), 3);
  EXPECT_EQ(Stream.Read(buffer, 16), 1);
  EXPECT_EQ(buffer[0], 'd');
  // The second read copied only one byte, so the rest of the buffer keeps the bytes of the earlier
  // read.
  EXPECT_EQ(buffer[1], 'b');
  EXPECT_EQ(Stream.Position(), 4);
  EXPECT_EQ(Stream.Read(buffer, 16), 0);
  // A negative count reads nothing and leaves the position unchanged.
  EXPECT_EQ(Stream.Read(buffer, -1), 0);
  EXPECT_EQ(Stream.Position(), 4);
}

TEST_F(FastStringStreamWithStaleRoom, ReadPastTheEndGivesNothing) {
  // Seeking beyond the size is allowed and does not change the size; a read there returns 0 and
  // keeps the position.
  Stream.Seek(40, TFastStringStream::soBeginning);
  char buffer[8] = {};
  EXPECT_EQ(Stream.Read(buffer, 8), 0);
  EXPECT_EQ(Stream.Position(), 40);
  EXPECT_EQ(Stream.Size(), 4);
}

TEST_F(FastStringStreamWithStaleRoom, SeekPastTheEndThenWriteLeavesAZeroGap) {
  EXPECT_EQ(Stream.Seek(10, TFastStringStream::soBeginning), 10);
  EXPECT_EQ(Stream.Size(), 4);
  // Writing at 10 extends the size to 12. Bytes 4 to 9 must read as zeros, not as the stale X
  // bytes.
  EXPECT_EQ(Stream.Write("yz", 2), 2);
  EXPECT_EQ(Stream.Size(), 12);
  EXPECT_EQ(Stream.Position(), 12);
  EXPECT_EQ(Stream.DataAnsiString(), "abcd\0\0\0\0\0\0yz"s);
}

TEST(FastStringStream, SeekPastTheEndThenWriteBeyondCapacityLeavesAZeroGap) {
  TFastStringStream stream(std::string_view("ab"));
  // The soEnd offset gives position 5002, and the write needs 5003 bytes, which is more than the 2
  // + 2048 capacity. The newly grown buffer must therefore zero the gap too.
  stream.Seek(5000, TFastStringStream::soEnd);
  stream.WriteAnsiString("!");
  EXPECT_EQ(stream.Size(), 5003);
  EXPECT_EQ(stream.DataAnsiString(), "ab" + std::string(5000, '\0') + "!");
}

TEST(FastStringStream, WritesOverwriteInsideAndExtendPastTheEnd) {
  TFastStringStream stream(std::string_view("0123456789"));
  stream.Seek(2, TFastStringStream::soBeginning);
  stream.WriteAnsiString("ab");
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(stream.Position(), 4);
  // Two back from the end is position 8, so WXYZ overwrites bytes 8 and 9 and extends the size to
  // 12.
  stream.Seek(-2, TFastStringStream::soEnd);
  stream.WriteAnsiString("WXYZ");
  EXPECT_EQ(stream.Size(), 12);
  EXPECT_EQ(stream.DataAnsiString(), "01ab4567WXYZ");
  // Zero or negative counts write nothing, return 0 and leave both size and position as they were.
  EXPECT_EQ(stream.Write("ignored", 0), 0);
  EXPECT_EQ(stream.Write("ignored", -3), 0);
  EXPECT_EQ(stream.Size(), 12);
  EXPECT_EQ(stream.Position(), 12);
}

TEST(FastStringStream, SeekFromEachOriginStaysInRange) {
  struct TCase {
    int64_t Start;
    int64_t Offset;
    TFastStringStream::TSeekOrigin Origin;
    int32_t Expected;
  };
  // Each case first seeks to Start 5 on a 10-byte stream. For example, 5 - 7 is clamped to 0, end
  // + 4 gives 14 beyond the size, and 2^40 from the start is clamped to INT32_MAX.
  const std::vector<TCase> cases = {
      {5, 3, TFastStringStream::soBeginning, 3},
      {5, 2, TFastStringStream::soCurrent, 7},
      {5, -2, TFastStringStream::soCurrent, 3},
      {5, -3, TFastStringStream::soEnd, 7},
      {5, 4, TFastStringStream::soEnd, 14},
      {5, -7, TFastStringStream::soCurrent, 0},
      {5, -100, TFastStringStream::soEnd, 0},
      {5, int64_t{1} << 40, TFastStringStream::soBeginning, std::numeric_limits<int32_t>::max()},
  };
  TFastStringStream stream(std::string_view("0123456789"));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Offset << " from " << c.Origin);
    stream.Seek(c.Start, TFastStringStream::soBeginning);
    EXPECT_EQ(stream.Seek(c.Offset, c.Origin), c.Expected);
    EXPECT_EQ(stream.Position(), c.Expected);
    EXPECT_EQ(stream.Size(), 10);
  }
}

TEST(FastStringStream, WriteBeyondTheSizeLimitRaisesAndChangesNothing) {
  TFastStringStream stream(std::string_view("abc"));
  // Position INT32_MAX - 10 plus 100 bytes would overflow int32, so the write must raise before
  // growing the buffer or changing the content.
  stream.Seek(std::numeric_limits<int32_t>::max() - 10, TFastStringStream::soBeginning);
  EXPECT_THROW(stream.WriteAnsiString(std::string(100, 'z')), Exception);
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(stream.DataAnsiString(), "abc");
}

TEST(FastStringStream, DataWideStringTakesWholeCharactersOnly) {
  TFastStringStream stream;
  // The two UTF-16 units take 4 bytes and "!" makes the size odd at 5; DataWideString drops the
  // trailing half unit. A one-byte stream likewise gives an empty string.
  stream.WriteWideString(u"\u00E9z");
  stream.WriteAnsiString("!");
  EXPECT_EQ(stream.Size(), 5);
  EXPECT_EQ(stream.DataWideString(), u"\u00E9z");
  TFastStringStream single(std::string_view("?"));
  EXPECT_EQ(single.DataWideString(), u"");
}

TEST(FastStringStream, LoadFromStreamReplacesContentAndRewinds) {
  TFastStringStream source(std::string_view("new content"));
  source.Seek(4, TFastStringStream::soBeginning);
  TFastStringStream target(std::string_view("old and much longer content"));
  target.Seek(0, TFastStringStream::soEnd);

  // The target takes the source's whole content, even though its old content was longer, and is
  // rewound to 0. The source's position stays at 4.
  target.LoadFromStream(source);
  EXPECT_EQ(target.DataAnsiString(), "new content");
  EXPECT_EQ(target.Size(), 11);
  EXPECT_EQ(target.Position(), 0);
  EXPECT_EQ(source.Position(), 4);
  EXPECT_EQ(source.DataAnsiString(), "new content");

  target.LoadFromStream(TFastStringStream());
  EXPECT_EQ(target.Size(), 0);
  EXPECT_EQ(target.DataAnsiString(), "");
  EXPECT_EQ(target.Position(), 0);

  // Bigger than the room left: the buffer has to grow.
  const std::string big(10000, 'b');
  target.LoadFromStream(TFastStringStream(std::string_view(big)));
  EXPECT_EQ(target.DataAnsiString(), big);
}

TEST(FastStringStream, LoadFromItselfKeepsContentAndRewinds) {
  TFastStringStream stream(std::string_view("same"));
  stream.Seek(3, TFastStringStream::soBeginning);
  // Loading a stream from itself keeps its bytes and still rewinds it.
  stream.LoadFromStream(stream);
  EXPECT_EQ(stream.DataAnsiString(), "same");
  EXPECT_EQ(stream.Position(), 0);
}

TEST(FastStringStream, SaveToStreamWritesWholeContentAtTargetPosition) {
  TFastStringStream source(std::string_view("payload"));
  source.Seek(0, TFastStringStream::soEnd);
  TFastStringStream target(std::string_view("head:"));
  target.Seek(0, TFastStringStream::soEnd);

  // The source's whole content is written from its first byte, whatever the source position, at
  // the target's position. The target advances to 5 + 7 = 12 while the source position stays 7.
  source.SaveToStream(target);
  EXPECT_EQ(target.DataAnsiString(), "head:payload");
  EXPECT_EQ(target.Position(), 12);
  EXPECT_EQ(source.Position(), 7);

  source.SaveToStream(target);
  EXPECT_EQ(target.DataAnsiString(), "head:payloadpayload");

  TFastStringStream().SaveToStream(target);
  EXPECT_EQ(target.Size(), 19);
}

TEST(FastStringStream, SaveToItselfAppendsACopy) {
  // Small room forces the buffer to move while its own bytes are written.
  TFastStringStream stream;
  stream.SetSizeDelta(1);
  stream.WriteAnsiString("abcdef");
  // With delta 1 the capacity is 7 after six bytes, so appending six more forces the buffer to
  // grow while its own bytes are the source. The copy must still hold the original six.
  stream.SaveToStream(stream);
  EXPECT_EQ(stream.DataAnsiString(), "abcdefabcdef");

  // And with room to spare, written over its own bytes.
  TFastStringStream roomy(std::string_view("0123456789"));
  roomy.Seek(3, TFastStringStream::soBeginning);
  // At position 3, the ten bytes overwrite bytes 3 to 9 and extend the size to 13. They must be
  // taken before they are overwritten.
  roomy.SaveToStream(roomy);
  EXPECT_EQ(roomy.DataAnsiString(), "0120123456789");
}

}  // namespace
}  // namespace corvela

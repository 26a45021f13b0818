// Answers that attack the client, for the tests and benchmarks of bounded
// downloads: a gzip bomb, a body that never ends and one that trickles. Each
// is sent piece by piece by an httplib handler and stops once the client has
// hung up (or at its own bound), recording how far it got.
#pragma once

#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace corvela::test {

// How far an answer got before it stopped.
struct TSendRecord {
  std::atomic<uint64_t> Sent{0};
  // A write failed: the client has gone before the answer was out.
  std::atomic<bool> ClientLeft{false};
};

// Whether the answer saw its client hang up, given a bounded moment: a
// server notices only at its next write.
inline bool ClientLeaves(const TSendRecord& record) {
  for (int i = 0; i < 500 && !record.ClientLeft; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return record.ClientLeft;
}

namespace detail {

inline bool Write(httplib::DataSink& sink, TSendRecord& record, std::string_view piece) {
  if (!sink.write(piece.data(), piece.size())) {
    record.ClientLeft = true;
    return false;
  }
  record.Sent += piece.size();
  return true;
}

}  // namespace detail

// A gzip stream of `mebibytes` MiB of zeros, about 1 KiB on the wire per
// MiB: the first MiB with the header, the same piece for every further MiB
// (each ends in a full flush, so it stands alone), then the end block and
// the trailer.
class TGzipBomb {
 public:
  explicit TGzipBomb(uint64_t mebibytes) : FMebibytes(mebibytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(kMiB, '\0');
    auto deflated = [&](std::string_view input, int flush) {
      std::string out(deflateBound(&stream, input.size()) + 64, '\0');
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
      stream.avail_in = static_cast<uInt>(input.size());
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      out.resize(out.size() - stream.avail_out);
      return out;
    };
    FFirst = deflated(zeros, Z_FULL_FLUSH);
    FRepeated = deflated(zeros, Z_FULL_FLUSH);
    const bool stable = deflated(zeros, Z_FULL_FLUSH) == FRepeated;
    const std::string end = deflated({}, Z_FINISH);
    deflateEnd(&stream);
    if (!stable || end.size() < 8) throw std::runtime_error("gzip bomb pieces");
    FEnd = end.substr(0, end.size() - 8);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kMiB);
    const uLong crcOfMiB = crc;
    for (uint64_t i = 1; i < mebibytes; ++i) crc = crc32_combine(crc, crcOfMiB, kMiB);
    const uint64_t size = mebibytes * kMiB;
    for (int i = 0; i < 4; ++i) FEnd += static_cast<char>(crc >> (8 * i));
    for (int i = 0; i < 4; ++i) FEnd += static_cast<char>(size >> (8 * i));
  }

  uint64_t InflatedSize() const { return FMebibytes * kMiB; }

  // Answers with the bomb, marked "Content-Encoding: gzip", chunked.
  void Answer(httplib::Response& response, std::shared_ptr<TSendRecord> record) const {
    response.set_header("Content-Encoding", "gzip");
    response.set_chunked_content_provider(
        "application/octet-stream", [bomb = *this, record, piece = uint64_t{0}](size_t, httplib::DataSink& sink) mutable {
          const std::string_view next = piece == 0 ? bomb.FFirst : piece < bomb.FMebibytes ? bomb.FRepeated : bomb.FEnd;
          if (!detail::Write(sink, *record, next)) return false;
          if (++piece > bomb.FMebibytes) sink.done();
          return true;
        });
  }

 private:
  static constexpr size_t kMiB = size_t{1} << 20;

  uint64_t FMebibytes;
  std::string FFirst, FRepeated, FEnd;
};

// Answers with `bound` bytes of 'x' in 64 KiB pieces: without length, the
// end of the connection ending the body, or announcing `contentLength`
// bytes, a claim the body need not keep.
inline void AnswerEndless(httplib::Response& response, std::shared_ptr<TSendRecord> record, uint64_t bound,
                          uint64_t contentLength = 0) {
  auto piece = std::make_shared<const std::string>(64 * 1024, 'x');
  // The next piece; false when the client has gone or the bound is reached.
  auto provide = [record, piece, bound](size_t offset, httplib::DataSink& sink) {
    const uint64_t size = std::min<uint64_t>(piece->size(), bound - std::min<uint64_t>(offset, bound));
    return size > 0 && detail::Write(sink, *record, std::string_view(*piece).substr(0, size));
  };
  if (contentLength == 0) {
    response.set_content_provider("application/octet-stream",
                                  [provide, record](size_t offset, httplib::DataSink& sink) {
                                    if (provide(offset, sink)) return true;
                                    if (record->ClientLeft) return false;
                                    sink.done();
                                    return true;
                                  });
  } else {
    response.set_content_provider(contentLength, "application/octet-stream",
                                  [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
  }
}

// Answers with one byte every `interval`, at most `count` bytes, without
// length: never idle long enough for a time-out of the client.
inline void AnswerTrickle(httplib::Response& response, std::shared_ptr<TSendRecord> record,
                          std::chrono::milliseconds interval, int count) {
  response.set_content_provider("application/octet-stream",
                                [record, interval, count](size_t offset, httplib::DataSink& sink) {
                                  if (offset >= static_cast<size_t>(count)) {
                                    sink.done();
                                    return true;
                                  }
                                  if (offset > 0) std::this_thread::sleep_for(interval);
                                  return detail::Write(sink, *record, "t");
                                });
}

}  // namespace corvela::test

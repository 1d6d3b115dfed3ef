#include "tools/tdhost/file_stream.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/thread.h"
#include "transport/crc32.h"
#include "transport/frame.h"

namespace tdhost {

namespace p = td::platform;

namespace {

// Bytes per chunk: large enough that loopback runs at memory speed, small
// enough that a transfer of any size holds little memory.
constexpr size_t kChunkBytes = 256 * 1024;
// A paced stream moves a twentieth of its rate at a time, so the rate is
// even at the scale of a tenth of a second.
constexpr uint32_t kPaceSlicesPerSecond = 20;
// A full socket is left alone this long (the stop event ends the pause),
// as the library's own sends do: on loopback the peer then drains the
// buffers undisturbed, which moves more bytes per second than waking for
// every bit of room it frees.
constexpr int kFullSocketPauseMs = 5;
// Longest single sleep of a paced stream, so that a stop is seen within it.
constexpr int kPaceSleepMs = 50;

using Clock = std::chrono::steady_clock;

size_t ChunkFor(const StreamShape& shape) {
  if (!shape.rate) return kChunkBytes;
  return std::max<size_t>(1, std::min<size_t>(kChunkBytes, shape.rate / kPaceSlicesPerSecond));
}

// Sleeps until `moved` bytes are due at `rate` since `start`; false when
// stopped meanwhile.
bool Pace(Clock::time_point start, uint64_t moved, uint32_t rate, const std::atomic<bool>& stop) {
  if (!rate) return !stop;
  auto due = start + std::chrono::milliseconds(moved * 1000 / rate);
  for (;;) {
    if (stop) return false;
    auto now = Clock::now();
    if (now >= due) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
    p::SleepMs(static_cast<int>(std::min<long long>(left + 1, kPaceSleepMs)));
  }
}

// The payload bytes before the next cut or flip, from `at`, at most `limit`.
size_t UntilMark(uint64_t at, size_t limit, const StreamShape& shape) {
  uint64_t n = limit;
  if (shape.cutAt > at) n = std::min<uint64_t>(n, shape.cutAt - at);
  return static_cast<size_t>(n);
}

}  // namespace

bool SendBytes(td::CTCPFunction& ep, const void* data, size_t size, const std::atomic<bool>& stop) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t at = 0; at < size;) {
    if (stop) return false;
    uint32_t sent = 0;
    size_t ask = std::min<size_t>(size - at, 0x40000000u);
    if (ep.SendRaw(bytes + at, static_cast<uint32_t>(ask), &sent) == TCP_OK) {
      at += sent;
      continue;
    }
    td::Status s = td::CTCPFunction::LastSocketStatus();
    if (s != TCP_WOULD_BLOCK && s != TCP_NO_BUFFERS) return false;
    p::EventHandle events[1] = {ep.stopEvent};
    if (p::WaitForEvents(events, 1, kFullSocketPauseMs) == 0) return false;
  }
  return true;
}

td::Status ReceiveBytes(td::CTCPFunction& ep, void* data, size_t size) {
  uint8_t* bytes = static_cast<uint8_t*>(data);
  for (size_t at = 0; at < size;) {
    uint32_t got = 0;
    td::Status s = ep.WaitReceive(bytes + at, static_cast<uint32_t>(size - at), &got);
    if (s != TCP_OK) return s;
    at += got;
  }
  return TCP_OK;
}

StreamEnd SendFilePayload(td::CTCPFunction& ep, std::filebuf* file, uint64_t count, uint32_t crc,
                          bool trailer, const StreamShape& shape, const std::atomic<bool>& stop) {
  std::vector<uint8_t> chunk(ChunkFor(shape) + td::kFrameTrailerSize);
  Clock::time_point start = Clock::now();
  uint64_t moved = 0;
  while (moved < count) {
    if (moved >= shape.cutAt) return StreamEnd::kCut;
    size_t n = UntilMark(
        moved, static_cast<size_t>(std::min<uint64_t>(count - moved, chunk.size() - 4)), shape);
    std::streamsize got =
        file->sgetn(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(n));
    if (got != static_cast<std::streamsize>(n)) return StreamEnd::kFileError;
    crc = td::Crc32Update(crc, chunk.data(), static_cast<uint32_t>(n));
    if (shape.corruptAt >= moved && shape.corruptAt < moved + n)
      chunk[shape.corruptAt - moved] ^= 0x01;
    size_t out = n;
    // The trailer leaves with the last chunk.
    if (moved + n == count && trailer) {
      td::StoreLe32(crc, chunk.data() + n);
      out += td::kFrameTrailerSize;
    }
    if (!SendBytes(ep, chunk.data(), out, stop)) return StreamEnd::kFailed;
    moved += n;
    if (!Pace(start, moved, shape.rate, stop)) return StreamEnd::kFailed;
  }
  if (count == 0 && shape.cutAt == 0) return StreamEnd::kCut;
  if (count == 0 && trailer) {
    uint8_t t[td::kFrameTrailerSize];
    td::StoreLe32(crc, t);
    if (!SendBytes(ep, t, sizeof t, stop)) return StreamEnd::kFailed;
  }
  return StreamEnd::kDone;
}

ReceivedPayload ReceiveFilePayload(td::CTCPFunction& ep, std::filebuf* file, uint32_t length,
                                   uint32_t crc, const StreamShape& shape,
                                   const std::atomic<bool>& stop) {
  ReceivedPayload r;
  std::vector<uint8_t> chunk(ChunkFor(shape));
  Clock::time_point start = Clock::now();
  uint64_t moved = 0;
  while (moved < length) {
    if (moved >= shape.cutAt) {
      r.end = StreamEnd::kCut;
      return r;
    }
    size_t n = UntilMark(
        moved, static_cast<size_t>(std::min<uint64_t>(length - moved, chunk.size())), shape);
    uint32_t got = 0;
    if (ep.WaitReceive(chunk.data(), static_cast<uint32_t>(n), &got) != TCP_OK) return r;
    if (shape.corruptAt >= moved && shape.corruptAt < moved + got)
      chunk[shape.corruptAt - moved] ^= 0x01;
    crc = td::Crc32Update(crc, chunk.data(), got);
    if (file && !r.writeFailed &&
        file->sputn(reinterpret_cast<const char*>(chunk.data()), got) !=
            static_cast<std::streamsize>(got))
      r.writeFailed = true;
    moved += got;
    if (!Pace(start, moved, shape.rate, stop)) return r;
  }
  if (length == 0 && shape.cutAt == 0) {
    r.end = StreamEnd::kCut;
    return r;
  }
  uint8_t trailer[td::kFrameTrailerSize];
  if (ReceiveBytes(ep, trailer, sizeof trailer) != TCP_OK) return r;
  r.crcMatches = td::LoadLe32(trailer) == crc;
  r.end = StreamEnd::kDone;
  return r;
}

}  // namespace tdhost

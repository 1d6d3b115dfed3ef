// Writing and reading exactly one frame on an endpoint.
#include "transport/frame.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "transport/crc32.h"
#include "transport/endpoint.h"
#include "transport/text.h"

namespace td {

namespace {

// Frames up to this size are built on the stack: room for every request with
// a short text or a few records, the common case on the call path.
constexpr size_t kSmallFrameBytes = 512;
// A payload that is read over goes through a buffer of this size on the
// stack: small enough for any thread's stack, large enough that a reply of
// a megabyte takes a few hundred reads at most.
constexpr size_t kSkipChunkBytes = 4096;

const tdchar* StepText(const char* ascii, tdstring& storage) {
  storage = AsciiToText(ascii);
  return storage.c_str();
}

}  // namespace

void StoreLe32(uint32_t v, unsigned char* out) {
  out[0] = static_cast<unsigned char>(v);
  out[1] = static_cast<unsigned char>(v >> 8);
  out[2] = static_cast<unsigned char>(v >> 16);
  out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t LoadLe32(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

void EncodeFrameHeader(const FrameHeader& h, unsigned char out[kFrameHeaderSize]) {
  StoreLe32(h.length, out);
  out[4] = static_cast<unsigned char>(h.type);
  out[5] = static_cast<unsigned char>(h.type >> 8);
  out[6] = static_cast<unsigned char>(h.reserved);
  out[7] = static_cast<unsigned char>(h.reserved >> 8);
  StoreLe32(h.param, out + 8);
}

FrameHeader DecodeFrameHeader(const unsigned char in[kFrameHeaderSize]) {
  FrameHeader h;
  h.length = LoadLe32(in);
  h.type = static_cast<uint16_t>(in[4] | in[5] << 8);
  h.reserved = static_cast<uint16_t>(in[6] | in[7] << 8);
  h.param = LoadLe32(in + 8);
  return h;
}

Status CTCPFunction::SendFrame(uint16_t type, const void* payload, uint32_t length, uint32_t param,
                               NotifyFn notify) {
  tdstring step;
  // Computed in size_t and checked: on a 32-bit build length + 16 would wrap
  // for lengths near 4 GiB and the copy below would overrun the buffer.
  size_t total = static_cast<size_t>(length) + kFrameOverhead;
  // A small frame (most commands and their answers) is built on the stack;
  // only a larger one takes memory of its own.
  unsigned char small[kSmallFrameBytes];
  unsigned char* buffer = small;
  std::unique_ptr<unsigned char[]> large;
  while (total > sizeof small || total < length) {
    if (total >= length) large.reset(new (std::nothrow) unsigned char[total]);
    if (large) {
      buffer = large.get();
      break;
    }
    // A frame that cannot be held in memory; reported like a failed send.
    int retry;
    NotifySend(StepText("Send Data", step), this, TCP_MESSAGE_SIZE, &retry, notify);
    if (!retry || total < length) return TCP_MESSAGE_SIZE;
  }

  FrameHeader header = {length, type, 0, param};
  EncodeFrameHeader(header, buffer);
  if (length > 0) std::memcpy(buffer + kFrameHeaderSize, payload, length);
  // Header and payload lie side by side: one CRC pass over both, unless
  // their length does not fit the CRC's count.
  const uint32_t crc = length <= 0xFFFFFFFFu - kFrameHeaderSize
                           ? Crc32Update(0, buffer, kFrameHeaderSize + length)
                           : Crc32Update(Crc32Update(0, buffer, kFrameHeaderSize),
                                         buffer + kFrameHeaderSize, length);
  StoreLe32(crc, buffer + kFrameHeaderSize + length);

  size_t offset = 0;
  while (offset < total) {
    size_t left = total - offset;
    uint32_t ask = left > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(left);
    uint32_t sent = 0;
    Status s = SendRaw(buffer + offset, ask, &sent);
    if (s == TCP_OK) {
      offset += sent;
      continue;
    }
    int retry;
    NotifySend(StepText("Send Data", step), this, s, &retry, notify);
    if (retry) continue;
    // Part of the frame has left: the peer's stream is no longer at a frame
    // boundary, and whatever follows on this connection would be misread.
    if (offset > 0) Close();
    return s;
  }
  return TCP_OK;
}

Status CTCPFunction::ReceiveExactly(void* buffer, uint32_t size, const char* step,
                                    NotifyFn notify) {
  auto* out = static_cast<unsigned char*>(buffer);
  tdstring text;
  uint32_t have = 0;
  while (have < size) {
    uint32_t got = 0;
    Status s = WaitReceive(out + have, size - have, &got);
    if (s == TCP_OK) {
      have += got;
      continue;
    }
    if (s != TCP_STOPPED) {
      int retry;
      NotifyReceive(StepText(step, text), this, s, &retry, notify);
      if (retry) continue;
    }
    // Given up with part of the bytes taken: the connection is no longer at
    // a frame boundary, so it goes.
    if (have > 0) Close();
    return s;
  }
  return TCP_OK;
}

void CTCPFunction::KeepPendingHeader(const FrameHeader& header) {
  if (!pendingHeader) pendingHeader = new FrameHeader(header);
}

Status CTCPFunction::ReceiveFrame(uint16_t* type, void* buffer, uint32_t capacity, uint32_t* length,
                                  uint32_t* param, NotifyFn notify) {
  if (!started || socket == platform::kInvalidSocket) return TCP_NOT_CONNECTED;
  unsigned char raw[kFrameHeaderSize];

  // A header read here is kept as the pending header only when it must
  // outlive this call (the payload stays on the connection); one whose
  // frame is read whole never needs a record of its own.
  FrameHeader header;
  if (pendingHeader) {
    header = *pendingHeader;
  } else {
    Status s = ReceiveExactly(raw, kFrameHeaderSize, "Recv PacketStart", notify);
    if (s != TCP_OK) return s;  // no pending header: the partial one is dropped
    header = DecodeFrameHeader(raw);
  }

  *length = header.length;
  *type = header.type;
  if (param) *param = header.param;
  if (!buffer && header.length > 0) {  // header stays pending
    KeepPendingHeader(header);
    return TCP_OK;
  }
  if (capacity < header.length) {  // nothing of the payload read
    KeepPendingHeader(header);
    return TCP_TOO_LARGE;
  }

  EncodeFrameHeader(header, raw);
  uint32_t crc = Crc32Update(0, raw, kFrameHeaderSize);
  DiscardPendingHeader();

  // Payload into the caller's buffer (what was read ahead first), then the
  // trailer. Once the header is taken, a failure the caller did not retry,
  // a stop included, closes the connection: the rest of the frame would be
  // read as the next one.
  auto* out = static_cast<unsigned char*>(buffer);
  unsigned char trailer[kFrameTrailerSize];
  // A small frame most often came whole with its header's receive: payload
  // and trailer are then taken from what was read ahead, with no receive.
  if (readAhead.Held() >= header.length + uint64_t{kFrameTrailerSize}) {
    readAhead.Take(out, header.length);
    readAhead.Take(trailer, kFrameTrailerSize);
    if (header.length > 0) crc = Crc32Update(crc, out, header.length);
    return LoadLe32(trailer) == crc ? TCP_OK : TCP_BAD_CRC;
  }
  Status s = ReceiveExactly(out, header.length, "Recv Data", notify);
  if (s == TCP_OK) {
    if (header.length > 0) crc = Crc32Update(crc, out, header.length);
    s = ReceiveExactly(trailer, kFrameTrailerSize, "Recv PacketEnd", notify);
  }
  if (s != TCP_OK) {
    Close();
    return s;
  }
  return LoadLe32(trailer) == crc ? TCP_OK : TCP_BAD_CRC;
}

Status CTCPFunction::SkipPendingFrame(uint32_t limit, NotifyFn notify) {
  if (!pendingHeader) return TCP_OK;
  const FrameHeader header = *pendingHeader;
  DiscardPendingHeader();
  if (header.length > limit) {
    Close();
    return TCP_TOO_LARGE;
  }
  unsigned char raw[kFrameHeaderSize];
  EncodeFrameHeader(header, raw);
  uint32_t crc = Crc32Update(0, raw, kFrameHeaderSize);
  unsigned char chunk[kSkipChunkBytes];
  Status s = TCP_OK;
  for (uint32_t left = header.length; left > 0 && s == TCP_OK;) {
    const uint32_t n = left < sizeof chunk ? left : static_cast<uint32_t>(sizeof chunk);
    s = ReceiveExactly(chunk, n, "Recv Data", notify);
    if (s == TCP_OK) crc = Crc32Update(crc, chunk, n);
    left -= n;
  }
  unsigned char trailer[kFrameTrailerSize];
  if (s == TCP_OK) s = ReceiveExactly(trailer, kFrameTrailerSize, "Recv PacketEnd", notify);
  if (s != TCP_OK) {
    Close();
    return s;
  }
  return LoadLe32(trailer) == crc ? TCP_OK : TCP_BAD_CRC;
}

}  // namespace td

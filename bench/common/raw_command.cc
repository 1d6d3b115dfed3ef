#include "common/raw_command.h"

#include <chrono>
#include <thread>

#include "transport/crc32.h"

namespace td::bench {

namespace {

namespace p = platform;

// Between two connection attempts: a starting host listens within moments.
constexpr int kConnectPauseMs = 20;

// Moves all `n` bytes through `step` (the socket's send or receive), which
// may move fewer at a time.
template <class Step, class Byte>
bool Whole(p::SocketHandle s, Step step, Byte* at, size_t n) {
  while (n > 0) {
    const int moved = step(s, at, static_cast<int>(n));
    // Zero ends the loop too: a receive gives it when the peer has closed, and going on would
    // never finish.
    if (moved <= 0) return false;
    at += moved;
    n -= static_cast<size_t>(moved);
  }
  return true;
}

}  // namespace

void EncodeValueRequest(uint32_t param, int32_t item, unsigned char out[kValueRequestBytes]) {
  EncodeFrameHeader({kValueRequestPayload, kPacketCommand, 0, param}, out);
  StoreLe32(kValueCommand, out + kFrameHeaderSize);
  StoreLe32(static_cast<uint32_t>(item), out + kFrameHeaderSize + 4);
  StoreLe32(0, out + kFrameHeaderSize + 8);
  StoreLe32(Crc32Update(0, out, kFrameHeaderSize + kValueRequestPayload),
            out + kFrameHeaderSize + kValueRequestPayload);
}

RawCommandCaller::RawCommandCaller(int32_t item, RawChecks checks) : item_(item), checks_(checks) {
  if (checks_ == RawChecks::kAsLibrary) {
    reply_.resize(kValueReplyBytes);
  } else {
    EncodeValueRequest(kValueCommand, item_, request_);
  }
}

RawCommandCaller::~RawCommandCaller() {
  if (socket_ != p::kInvalidSocket) p::CloseSocket(socket_);
}

// Each attempt gets a fresh socket. Patience counts only the pauses: 5000 ms allow 250 pauses of
// 20 ms, so 251 attempts, and 0 allows one.
bool RawCommandCaller::Connect(uint32_t address, uint16_t port, int32_t patienceMs) {
  for (int attempt = 0;; ++attempt) {
    socket_ = p::CreateStreamSocket();
    if (socket_ == p::kInvalidSocket) return false;
    if (p::Connect(socket_, address, port) == 0) return true;
    p::CloseSocket(socket_);
    // Keeps Call() and the destructor from using the closed handle after a failure.
    socket_ = p::kInvalidSocket;
    if (attempt * kConnectPauseMs >= patienceMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPauseMs));
  }
}

bool RawCommandCaller::Call(int32_t* value) {
  if (socket_ == p::kInvalidSocket) return false;
  if (checks_ == RawChecks::kNone) {
    if (!SendAll(request_, sizeof request_)) return false;
    unsigned char head[kFrameHeaderSize];
    if (!ReceiveAll(head, sizeof head)) return false;
    // The header has been read already, so only the announced payload and the trailer are still to
    // come.
    reply_.resize(DecodeFrameHeader(head).length + kFrameTrailerSize);
    return ReceiveAll(reply_.data(), reply_.size());
  }
  // The shift binds before the OR: sequence 3 gives 0x00030004. After 255 the 8-bit counter starts
  // again at 0.
  EncodeValueRequest(kValueCommand | static_cast<uint32_t>(sequence_++) << 16, item_, request_);
  unsigned char* in = reply_.data();
  if (!SendAll(request_, sizeof request_) || !ReceiveAll(in, kValueReplyBytes)) return false;
  const FrameHeader h = DecodeFrameHeader(in);
  // The length first: the CRC covers only as much as was read.
  if (h.length != kValueReplyPayload || (h.param & 0xFFFFu) != kValueCommand) return false;
  if (LoadLe32(in + kFrameHeaderSize + h.length) != Crc32Update(0, in, kFrameHeaderSize + h.length))
    return false;
  *value = static_cast<int32_t>(LoadLe32(in + kFrameHeaderSize + 4));
  // With a nonzero result the call returns false, though `*value` has been written by then.
  return LoadLe32(in + kFrameHeaderSize) == 0;
}

bool RawCommandCaller::SendAll(const unsigned char* at, size_t n) {
  return Whole(socket_, &p::Send, at, n);
}
bool RawCommandCaller::ReceiveAll(unsigned char* at, size_t n) {
  return Whole(socket_, &p::Receive, at, n);
}

}  // namespace td::bench

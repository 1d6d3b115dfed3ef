/*
 * Listens on one socket in an acceptor thread and gives each client a thread of its own, which
 * cuts the received bytes into frames and answers them in order. Two atomic counts, raised by the
 * acceptor, let another thread see when the clients have gone; the serving thread lowers the open
 * one as it ends.
 */
#include "minimal_host.h"

#include <chrono>
#include <cstring>

#include "platform/event.h"
#include "transport/crc32.h"
#include "transport/frame.h"

namespace td::bench {

namespace {

// How often the acceptor looks at its stop flag.
constexpr int kAcceptPollMs = 50;
// A served connection that stays silent this long is given up, so that a
// client that died cannot keep the bench from ending.
constexpr int kServeTimeoutMs = 10000;
// Room for several requests arriving together.
constexpr size_t kInputBytes = 4096;
constexpr uint32_t kReplyBytes = 8 + kFrameOverhead;

// The header and payload must be in place before this runs, as the CRC covers both; `frame` needs
// room for the trailer behind them.
void Finish(unsigned char* frame, uint32_t payloadLength) {
  const uint32_t crc = Crc32Update(0, frame, kFrameHeaderSize + payloadLength);
  StoreLe32(crc, frame + kFrameHeaderSize + payloadLength);
}

bool SendAll(platform::SocketHandle s, const unsigned char* data, int length) {
  for (int done = 0; done < length;) {
    const int n = platform::Send(s, data + done, length - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Anything but a probe gets the command reply. The payload is not read, as the value is the same
// for every item.
bool Answer(platform::SocketHandle s, const FrameHeader& request) {
  if (request.type == kPacketProbe) {
    unsigned char probe[kFrameOverhead];
    EncodeFrameHeader({0, kPacketProbe, 0, 0}, probe);
    Finish(probe, 0);
    return SendAll(s, probe, sizeof probe);
  }
  unsigned char reply[kReplyBytes];
  BuildCommandReply(request.param, reply);
  return SendAll(s, reply, sizeof reply);
}

}  // namespace

void MinimalHost::Serve(platform::SocketHandle s) {
  platform::SetSocketTimeouts(s, kServeTimeoutMs);
  unsigned char in[kInputBytes];
  size_t have = 0;
  for (;;) {
    const int n = platform::Receive(s, in + have, static_cast<int>(sizeof in - have));
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    size_t at = 0;
    bool ok = true;
    while (ok && have - at >= kFrameHeaderSize) {
      const FrameHeader h = DecodeFrameHeader(in + at);
      // A longer frame could never become whole in the 4096 bytes. Refusing it also keeps any
      // leftover shorter than the buffer, so the next receive has room.
      if (h.length > sizeof in - kFrameOverhead) ok = false;  // not a request of this bench
      const size_t whole = kFrameOverhead + static_cast<size_t>(h.length);
      if (!ok || have - at < whole) break;
      ok = Answer(s, h);
      at += whole;
    }
    if (!ok) break;
    // Of 40 bytes received, a 28-byte request is answered and the other 12 move to the front,
    // where the next receive continues that frame.
    std::memmove(in, in + at, have - at);
    have -= at;
  }
  platform::CloseSocket(s);
  --open_;
}

void BuildCommandReply(uint32_t requestParam, unsigned char out[kReplyBytes]) {
  EncodeFrameHeader({8, kPacketCommand, 0, requestParam}, out);
  StoreLe32(0, out + kFrameHeaderSize);
  StoreLe32(static_cast<uint32_t>(kHostValue), out + kFrameHeaderSize + 4);
  Finish(out, 8);
}

MinimalHost::MinimalHost(uint16_t port) {
  platform::SocketHandle s = platform::CreateStreamSocket();
  if (s == platform::kInvalidSocket) return;
  platform::SetReuseAddress(s, true);
  if (platform::Bind(s, platform::LoopbackAddress(), port) != 0 || platform::Listen(s, -1) != 0) {
    platform::CloseSocket(s);
    return;
  }
  // Set only once listening works, as ok() reads it, and before the thread starts, as AcceptLoop()
  // uses it.
  listener_ = s;
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

MinimalHost::~MinimalHost() {
  stop_ = true;
  // The acceptor is joined first, since it adds to connections_ and waits on the listener.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& t : connections_) t.join();
  if (listener_ != platform::kInvalidSocket) platform::CloseSocket(listener_);
}

bool MinimalHost::WaitUntilClientsLeave(int limitMs) {
  for (int waited = 0; waited < limitMs; waited += kAcceptPollMs) {
    if (accepted_ > 0 && open_ == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptPollMs));
  }
  return false;
}

void MinimalHost::AcceptLoop() {
  platform::EventHandle ready = platform::CreateEvent(true, false);
  platform::EventSelect(listener_, ready, platform::kFdAccept);
  while (!stop_) {
    if (platform::WaitForEvents(&ready, 1, kAcceptPollMs) != 0) continue;
    platform::NetworkEvents ne;
    platform::EnumNetworkEvents(listener_, ready, &ne);
    if (!(ne.events & platform::kFdAccept)) continue;
    platform::SocketHandle s = platform::Accept(listener_, nullptr, nullptr);
    if (s == platform::kInvalidSocket) continue;
    // open_ goes up before accepted_: the other way round, WaitUntilClientsLeave() could see a
    // client counted but none open, and return too early.
    ++open_;
    ++accepted_;
    connections_.emplace_back([this, s] { Serve(s); });
  }
  platform::EventSelect(listener_, ready, 0);
  platform::CloseEvent(ready);
}

}  // namespace td::bench

// Feeds an arbitrary byte stream from a loopback peer into ReceiveFrame and
// checks the endpoint's state after every call: never more than the
// capacity reported as read, a too-large frame left pending on an open
// connection (and then read over, or beyond the limit closing it), a peer
// close leaving no socket.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "platform/thread.h"
#include "transport/endpoint.h"

namespace {

// Long enough never to fire on a healthy run; a hang shows as a time-out.
constexpr int kEndpointTimeoutMs = 2000;
// Calls per input: far more frames than an input of a few KiB can hold.
constexpr int kMaxCalls = 4096;
// A frame too large for the buffer is read over up to this payload length:
// inputs of a few KiB reach both sides of it.
constexpr uint32_t kSkipLimit = 2048;
// Setting up the loopback pair: attempts, and the pause between them. A
// connect or accept fails now and then without any fault of the code under
// test: libFuzzer's timer signal interrupts it, or a loaded machine delays
// the handshake. About two seconds of failures in a row mean the harness
// itself cannot work.
constexpr int kSetupAttempts = 100;
constexpr uint32_t kSetupPauseMs = 20;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

td::platform::SocketHandle Listener(uint16_t* port) {
  static td::platform::SocketHandle listener = [] {
    td::platform::SocketStartup();
    td::platform::SocketHandle s = td::platform::CreateStreamSocket();
    td::platform::Bind(s, td::platform::LoopbackAddress(), 0);
    td::platform::Listen(s, -1);
    return s;
  }();
  td::platform::LocalAddress(listener, nullptr, port);
  return listener;
}

// Connects a new socket to `listener` and accepts it: true with both ends.
// Every failed step (and every accepted connection that is not ours, left
// over from a connect that failed half-way) costs one of kSetupAttempts and
// a pause; the connection is made again when the connect failed.
bool ConnectedPair(td::platform::SocketHandle listener, uint16_t port,
                   td::platform::SocketHandle* mine, td::platform::SocketHandle* peer) {
  namespace p = td::platform;
  p::SocketHandle s = p::kInvalidSocket;
  uint16_t ownPort = 0;
  for (int failures = 0; failures < kSetupAttempts; ++failures) {
    if (failures) p::SleepMs(kSetupPauseMs);
    if (s == p::kInvalidSocket) {
      s = p::CreateStreamSocket();
      if (s == p::kInvalidSocket) continue;
      if (p::Connect(s, p::LoopbackAddress(), port) != 0 ||
          p::LocalAddress(s, nullptr, &ownPort) != 0) {
        p::CloseSocket(s);
        s = p::kInvalidSocket;
        continue;
      }
    }
    uint16_t peerPort = 0;
    p::SocketHandle accepted = p::Accept(listener, nullptr, &peerPort);
    if (accepted == p::kInvalidSocket) continue;
    if (peerPort != ownPort) {
      p::CloseSocket(accepted);
      continue;
    }
    *mine = s;
    *peer = accepted;
    return true;
  }
  if (s != p::kInvalidSocket) p::CloseSocket(s);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the receive buffer's capacity and the peek pattern.
  const uint32_t capacity = static_cast<uint32_t>(data[0] & 0x3F) * 8;
  const bool peekFirst = (data[0] & 0x40) != 0;
  const bool abortive = (data[0] & 0x80) != 0;
  ++data;
  --size;

  uint16_t port = 0;
  td::platform::SocketHandle listener = Listener(&port);
  td::platform::SocketHandle mine, peer;
  if (!ConnectedPair(listener, port, &mine, &peer)) {
    std::fprintf(stderr, "receive_frame_fuzz: no loopback connection to port %u (error %d)\n", port,
                 td::platform::LastSocketError());
    std::abort();
  }

  td::CTCPFunction ep;
  ep.SetTimeout(kEndpointTimeoutMs);
  Check(ep.Attach(mine) == TCP_OK);

  std::thread writer([&] {
    size_t done = 0;
    while (done < size) {
      int n = td::platform::Send(peer, data + done, static_cast<int>(size - done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (abortive) td::platform::SetAbortiveClose(peer);
    td::platform::CloseSocket(peer);
  });

  std::vector<unsigned char> buffer(capacity + 1, 0xA5);
  bool peek = peekFirst;
  for (int i = 0; i < kMaxCalls; ++i) {
    uint16_t type = 0;
    uint32_t length = 0, param = 0;
    td::Status s =
        ep.ReceiveFrame(&type, peek ? nullptr : buffer.data(), capacity, &length, &param, nullptr);
    // Nothing is ever written past the capacity.
    Check(buffer[capacity] == 0xA5);
    if (s == TCP_OK && peek && length > 0) {
      Check(ep.pendingHeader != nullptr);
      peek = false;
      continue;
    }
    peek = peekFirst;
    if (s == TCP_OK || s == TCP_BAD_CRC) {
      Check(length <= capacity);
      Check(ep.pendingHeader == nullptr && ep.IsConnected());
      continue;
    }
    if (s == TCP_TOO_LARGE) {
      Check(length > capacity && ep.pendingHeader != nullptr && ep.IsConnected());
      // Read over, the frame leaves the connection at the next one; one
      // beyond the limit is not read, and the connection goes.
      s = ep.SkipPendingFrame(kSkipLimit, nullptr);
      Check(ep.pendingHeader == nullptr);
      if (s == TCP_OK || s == TCP_BAD_CRC) {
        Check(ep.IsConnected());
        continue;
      }
      Check(!ep.IsConnected());
      if (length > kSkipLimit) {
        Check(s == TCP_TOO_LARGE);
      }
      break;
    }
    Check(s == TCP_PEER_CLOSED || s == TCP_RESET || s == TCP_ABORTED);
    Check(ep.pendingHeader == nullptr);
    break;
  }
  writer.join();
  return 0;
}

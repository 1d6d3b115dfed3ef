// Helpers for the transport tests: a raw loopback peer driven through the
// platform seam, and frames built byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "platform/types.h"
#include "support/clock.h"
#include "transport/endpoint.h"

namespace td::test {

using Bytes = std::vector<unsigned char>;

// How long a raw peer socket blocks at most; keeps a broken test from hanging.
constexpr int kPeerTimeoutMs = 3000;

// A listening socket on 127.0.0.1 with a port chosen by the system.
class Listener {
 public:
  explicit Listener(int backlog = -1);
  // Listens on a fixed dotted address and port (inside a test's own network
  // namespace); bound() says whether that worked.
  Listener(const char* address, uint16_t port);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  uint16_t port() const { return port_; }
  bool bound() const { return bound_; }
  // Accepts one connection (blocking, with kPeerTimeoutMs on the new socket).
  platform::SocketHandle Accept();
  // Whether a connection waits to be accepted now (does not accept it).
  bool Pending();

 private:
  // Whether a connection waits to be accepted within `ms`.
  bool AwaitClient(int ms);

  platform::SocketHandle socket_ = platform::kInvalidSocket;
  uint16_t port_ = 0;
  bool bound_ = false;
};

// Listens on `address`:5566 with a full accept queue: a connect there
// neither completes nor fails before its time limit. ok() says whether the
// queue could be filled.
class SilentPeer {
 public:
  explicit SilentPeer(const char* address = "127.0.0.5");
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  bool ok() const { return ok_; }

 private:
  platform::SocketHandle listener_ = platform::kInvalidSocket;
  platform::SocketHandle queued_ = platform::kInvalidSocket;
  bool ok_ = false;
};

// Connects `endpoint` to a fresh loopback peer and returns the peer's raw
// socket (blocking, with kPeerTimeoutMs).
platform::SocketHandle AttachToPeer(CTCPFunction& endpoint);

// Sends all bytes on a raw socket; false on failure.
bool SendAll(platform::SocketHandle s, const Bytes& bytes);
// Receives exactly n bytes (fewer when the connection ends or times out).
Bytes ReceiveExact(platform::SocketHandle s, size_t n);
// Reads one whole frame from a raw socket; false when it did not arrive.
bool ReadFrame(platform::SocketHandle s, FrameHeader* header, Bytes* payload);
// Closes a raw socket (abortive: a reset instead of an orderly close).
void CloseRaw(platform::SocketHandle s, bool abortive = false);

// The bytes of one frame; `flipBit` >= 0 flips that bit of the trailer.
Bytes MakeFrame(uint16_t type, uint32_t param, const Bytes& payload, int flipBit = -1);

// UTF-16 text of ASCII, and back, for comparing hook texts.
tdstring Text(const char* ascii);
std::string Narrow(const tdchar* text);

// True under Wine / on Windows, where a peer's reset looks like an orderly close.
constexpr bool kWindows =
#ifdef _WIN32
    true;
#else
    false;
#endif

}  // namespace td::test

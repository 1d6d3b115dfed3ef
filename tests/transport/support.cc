#include "support.h"

#include "transport/crc32.h"
#include "transport/frame.h"

namespace td::test {

namespace {
// The raw peers use sockets outside any endpoint; Winsock must be up for them.
struct SocketsForTests {
  SocketsForTests() { platform::SocketStartup(); }
  ~SocketsForTests() { platform::SocketCleanup(); }
} gSocketsForTests;
}  // namespace

Listener::Listener(int backlog) {
  socket_ = platform::CreateStreamSocket();
  // Binding to port 0 lets the system choose; LocalAddress below reads the chosen number back into
  // port_.
  bound_ = platform::Bind(socket_, platform::LoopbackAddress(), 0) == 0 &&
           platform::Listen(socket_, backlog) == 0;
  platform::LocalAddress(socket_, nullptr, &port_);
}

Listener::Listener(const char* address, uint16_t port) : port_(port) {
  uint32_t ip = 0;
  platform::ParseIPv4(address, &ip);
  socket_ = platform::CreateStreamSocket();
  // Set before Bind, because the option matters only while binding; closed connections of an
  // earlier test may still occupy a fixed port.
  platform::SetReuseAddress(socket_, true);
  bound_ = platform::Bind(socket_, ip, port) == 0 && platform::Listen(socket_, -1) == 0;
}

Listener::~Listener() {
  if (socket_ != platform::kInvalidSocket) platform::CloseSocket(socket_);
}

bool Listener::AwaitClient(int ms) {
  // Waits through the seam so that a test whose client never comes ends.
  platform::EventHandle ready = platform::CreateEvent(true, false);
  platform::EventSelect(socket_, ready, platform::kFdAccept);
  int which = platform::WaitForEvents(&ready, 1, ms);
  // Interest is withdrawn before the event is closed, so the socket does not keep signalling a
  // dead handle.
  platform::EventSelect(socket_, ready, 0);
  platform::CloseEvent(ready);
  return which == 0;
}

bool Listener::Pending() { return AwaitClient(0); }

platform::SocketHandle Listener::Accept() {
  // Waiting first keeps the blocking Accept below from hanging when no client comes.
  if (!AwaitClient(kPeerTimeoutMs)) return platform::kInvalidSocket;
  platform::SocketHandle s = platform::Accept(socket_, nullptr, nullptr);
  if (s != platform::kInvalidSocket) platform::SetSocketTimeouts(s, kPeerTimeoutMs);
  return s;
}

SilentPeer::SilentPeer(const char* address) {
  // Winsock first: the sockets are made here, not in member initialisers.
  platform::SocketStartup();
  uint32_t ip = 0;
  // A malformed address leaves ok_ false and both handles invalid; the destructor still balances
  // the SocketStartup above.
  if (!platform::ParseIPv4(address, &ip)) return;
  listener_ = platform::CreateStreamSocket();
  queued_ = platform::CreateStreamSocket();
  platform::SetReuseAddress(listener_, true);
  // A backlog of 0 holds one connection that nobody accepts; the connect
  // attempts behind it are never answered.
  ok_ = platform::Bind(listener_, ip, 5566) == 0 && platform::Listen(listener_, 0) == 0 &&
        platform::Connect(queued_, ip, 5566) == 0;
}

SilentPeer::~SilentPeer() {
  if (queued_ != platform::kInvalidSocket) platform::CloseSocket(queued_);
  if (listener_ != platform::kInvalidSocket) platform::CloseSocket(listener_);
  platform::SocketCleanup();
}

platform::SocketHandle AttachToPeer(CTCPFunction& endpoint) {
  Listener listener;
  platform::SocketHandle mine = platform::CreateStreamSocket();
  if (platform::Connect(mine, platform::LoopbackAddress(), listener.port()) != 0)
    return platform::kInvalidSocket;
  platform::SocketHandle peer = listener.Accept();
  if (endpoint.Attach(mine) != TCP_OK) {
    platform::CloseSocket(mine);
    platform::CloseSocket(peer);
    return platform::kInvalidSocket;
  }
  return peer;
}

bool SendAll(platform::SocketHandle s, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Send may take only part of the bytes, so the loop continues from the first unsent one.
    int n = platform::Send(s, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

Bytes ReceiveExact(platform::SocketHandle s, size_t n) {
  Bytes out(n);
  size_t done = 0;
  while (done < n) {
    int got = platform::Receive(s, out.data() + done, static_cast<int>(n - done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  // Cut to what arrived, so callers detect an early end by comparing the size with n.
  out.resize(done);
  return out;
}

// The trailer is taken off the stream but its checksum is not compared. A false result means bytes
// were missing, and by then header and payload may already have been overwritten.
bool ReadFrame(platform::SocketHandle s, FrameHeader* header, Bytes* payload) {
  Bytes head = ReceiveExact(s, kFrameHeaderSize);
  if (head.size() != kFrameHeaderSize) return false;
  *header = DecodeFrameHeader(head.data());
  *payload = ReceiveExact(s, header->length);
  Bytes trailer = ReceiveExact(s, kFrameTrailerSize);
  return payload->size() == header->length && trailer.size() == kFrameTrailerSize;
}

void CloseRaw(platform::SocketHandle s, bool abortive) {
  if (s == platform::kInvalidSocket) return;
  if (abortive) platform::SetAbortiveClose(s);
  platform::CloseSocket(s);
}

Bytes MakeFrame(uint16_t type, uint32_t param, const Bytes& payload, int flipBit) {
  Bytes out(kFrameHeaderSize + payload.size() + kFrameTrailerSize);
  FrameHeader h = {static_cast<uint32_t>(payload.size()), type, 0, param};
  EncodeFrameHeader(h, out.data());
  std::copy(payload.begin(), payload.end(), out.begin() + kFrameHeaderSize);
  // The checksum covers header and payload together, so a change in either one shows.
  uint32_t crc = Crc32Reference(0, out.data(), kFrameHeaderSize + payload.size());
  // Valid bits are 0 to 31. Bit 9, for example, flips 0x200, which lands as 0x02 in the second
  // trailer byte once stored in little-endian order.
  if (flipBit >= 0) crc ^= 1u << flipBit;
  StoreLe32(crc, out.data() + kFrameHeaderSize + payload.size());
  return out;
}

tdstring Text(const char* ascii) {
  tdstring out;
  for (; *ascii; ++ascii) out.push_back(static_cast<tdchar>(*ascii));
  return out;
}

// A null pointer gives an empty string. Units outside ASCII are cut to one char, so this suits
// ASCII text only.
std::string Narrow(const tdchar* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

}  // namespace td::test

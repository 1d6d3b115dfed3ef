// The raw side of the call figures: command 4 (an item's value) over a
// blocking socket, framed as the library frames it, with no library between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/socket.h"
#include "transport/frame.h"

namespace td::bench {

// Command 4's request: the command code, the item number, a reserved word.
constexpr uint16_t kValueCommand = 4;
constexpr uint32_t kValueRequestPayload = 12;
constexpr uint32_t kValueRequestBytes = kValueRequestPayload + kFrameOverhead;
// Its reply: the result, then the value.
constexpr uint32_t kValueReplyPayload = 8;
constexpr uint32_t kValueReplyBytes = kValueReplyPayload + kFrameOverhead;

// Writes the whole request frame for `item`, header with `param` and CRC
// trailer included.
void EncodeValueRequest(uint32_t param, int32_t item, unsigned char out[kValueRequestBytes]);

// How much of the library's own work the raw side does besides moving bytes.
enum class RawChecks {
  // As the library: each request carries a running sequence number in its
  // param's high half, so its frame and CRC are built anew for each call;
  // the reply, whose size is known, is read as one piece, and its length,
  // command and CRC are checked.
  kAsLibrary,
  // The least a socket loop does: one request frame, built once, sent on
  // every call; of the reply the header is read, then what it announces,
  // and nothing is checked.
  kNone,
};

// One blocking connection asking a host for the value of one item.
class RawCommandCaller {
 public:
  RawCommandCaller(int32_t item, RawChecks checks);
  ~RawCommandCaller();
  RawCommandCaller(const RawCommandCaller&) = delete;
  RawCommandCaller& operator=(const RawCommandCaller&) = delete;

  // Connects to `address` (network byte order) and `port`; a refused
  // attempt is made again every few milliseconds until `patienceMs` have
  // passed (0: one attempt), for a host of its own process still starting.
  bool Connect(uint32_t address, uint16_t port, int32_t patienceMs);
  // One round trip. kAsLibrary: true when the reply checks out and carries
  // the result 0, its value then in `*value`. kNone: true when the request
  // went out and a reply came back whole; `value` is not touched (may be
  // null). False without a connection.
  bool Call(int32_t* value);

 private:
  bool SendAll(const unsigned char* at, size_t n);
  bool ReceiveAll(unsigned char* at, size_t n);

  const int32_t item_;
  const RawChecks checks_;
  platform::SocketHandle socket_ = platform::kInvalidSocket;
  uint8_t sequence_ = 0;
  unsigned char request_[kValueRequestBytes];
  std::vector<unsigned char> reply_;
};

}  // namespace td::bench

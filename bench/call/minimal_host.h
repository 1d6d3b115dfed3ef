// The least a controller host can be: it listens on 127.0.0.1:5566, and on
// every connection answers each frame as it comes — a command (type 16) with
// the result 0 and one value, echoing the request's param; a probe (type 1)
// with an empty probe frame. One blocking receive takes whatever has
// arrived, so a request costs it one receive and one send, whoever sends it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace td::bench {

// The value every command reply carries behind its result.
constexpr int32_t kHostValue = 4711;

class MinimalHost {
 public:
  // Listens on `port` of 127.0.0.1 and starts accepting; ok() tells whether
  // the port could be taken.
  explicit MinimalHost(uint16_t port);
  // Stops accepting and waits until every connection has ended (the clients
  // close theirs first).
  ~MinimalHost();
  MinimalHost(const MinimalHost&) = delete;
  MinimalHost& operator=(const MinimalHost&) = delete;
  bool ok() const { return listener_ != platform::kInvalidSocket; }
  // Returns once at least one client came and every client has left again,
  // or after `limitMs`; true in the first case.
  bool WaitUntilClientsLeave(int limitMs);

 private:
  void AcceptLoop();
  void Serve(platform::SocketHandle s);

  platform::SocketHandle listener_ = platform::kInvalidSocket;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  std::atomic<int> accepted_{0};
  std::atomic<int> open_{0};
};

// The bytes of a command reply to the request header `request`: result 0
// and kHostValue, param echoed, CRC over header and payload.
void BuildCommandReply(uint32_t requestParam, unsigned char out[24]);

}  // namespace td::bench

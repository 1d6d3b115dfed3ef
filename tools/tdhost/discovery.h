// The host's discovery responder: listens for the LAN search's datagram
// "a.b.c.d:p" (and its zero byte) on UDP port 8000 of every local address,
// connects back to a.b.c.d:p from the host's own address and sends its
// serial number in one piece. Controls: answer or stay silent, another
// serial number, with or without terminator, answer late (after the
// searcher's listener closed) or twice.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/search.h"
#include "platform/event.h"
#include "platform/socket.h"
#include "transport/status.h"

namespace tdhost {

struct ResponderOptions {
  std::string address = "127.0.0.1";  // where the answers come from
  std::string serial;
  uint16_t port = td::kDiscoveryPort;
  // How long a late answer waits: longer than the searcher's 1,001 ms.
  int lateMs = 1500;
};

class CDiscoveryResponder {
 public:
  explicit CDiscoveryResponder(ResponderOptions options);
  ~CDiscoveryResponder();
  CDiscoveryResponder(const CDiscoveryResponder&) = delete;
  CDiscoveryResponder& operator=(const CDiscoveryResponder&) = delete;

  // Binds UDP port `port` on every address and starts listening; 0 or the
  // status of the failed step.
  td::Status Start();
  // Ends listening and waits for every answer under way.
  void Stop();

  // One control line that begins with "discovery"; "ok ..." or "error ...".
  std::string Control(const std::vector<std::string>& words);
  // The lines' usage and what they do, for --help; their usages on one line,
  // for the control line "help".
  static std::string ControlHelp();
  static std::string ControlSummary();

 private:
  struct Behaviour {
    bool silent = false;
    std::string serial;
    bool terminator = false;
    int late = 0;  // how many of the next datagrams are answered late
    bool twice = false;
  };
  void Loop();
  void Handle(const char* datagram, int length);
  void Answer(uint32_t to, uint16_t port, std::string text, bool late);
  void Reap(bool all);

  ResponderOptions options_;
  uint32_t ownAddress_ = 0;
  td::platform::SocketHandle udp_ = td::platform::kInvalidSocket;
  td::platform::EventHandle readable_ = nullptr;
  td::platform::EventHandle stop_ = nullptr;
  std::thread loop_;

  std::mutex lock_;
  Behaviour behaviour_;
  uint64_t datagrams_ = 0, answers_ = 0, refused_ = 0, malformed_ = 0;
  std::string last_;
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace tdhost

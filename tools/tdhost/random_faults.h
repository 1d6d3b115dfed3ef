// Faults at random on a group of simulated hosts, for soak tests: a thread
// of its own that, until stopped, tells a host picked at random to commit one
// fault on its next request (silence, close mid-frame, bad CRC, wrong reply
// code, closed or reset connection, interim frames), to drop every
// connection, or to fall silent for a while with its connections open.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/tdhost/group.h"

namespace tdhost {

struct RandomFaultOptions {
  uint32_t seed = 1;
  // The pause between two faults, drawn evenly from this range.
  int minPauseMs = 20;
  int maxPauseMs = 120;
  // One fault in this many is a silent spell of the host (0: never), lasting
  // between the two durations.
  int silentSpellEvery = 12;
  int minSilentMs = 300;
  int maxSilentMs = 1500;
};

class CRandomFaults {
 public:
  // Injects faults into the hosts on `addresses` of `group` until Stop.
  CRandomFaults(CHostGroup& group, std::vector<std::string> addresses, RandomFaultOptions options);
  ~CRandomFaults();
  CRandomFaults(const CRandomFaults&) = delete;
  CRandomFaults& operator=(const CRandomFaults&) = delete;

  // Ends the thread and clears every fault it set; the hosts answer again.
  void Stop();
  // How many faults were injected so far.
  uint64_t injected() const { return injected_.load(); }
  // Any control line the hosts refused ("" when none was).
  std::string refused();

 private:
  void Run();
  void Send(const std::string& address, const std::string& line);

  CHostGroup& group_;
  std::vector<std::string> addresses_;
  RandomFaultOptions options_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> injected_{0};
  std::mutex refusedLock_;
  std::string refused_;
  std::thread thread_;
};

}  // namespace tdhost

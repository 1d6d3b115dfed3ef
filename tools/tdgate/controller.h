// One controller of the fleet on a connection handle of its own and a
// thread of its own: it polls the items when they are due, hears the
// controller's alarms through a receiver on the handle, carries out writes,
// and goes offline and back by itself. A silent controller holds up only
// its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tdapi/tdapi.h"
#include "tools/tdgate/config.h"

namespace tdgate {

class CGateway;

class CController {
 public:
  CController(const ControllerConfig& config, CGateway* gateway);
  ~CController();
  CController(const CController&) = delete;
  CController& operator=(const CController&) = delete;

  void Start();
  // Asks the thread to end: it does after the call in progress, which a
  // silent host makes last up to the controller's wait limit.
  void RequestStop();
  // Asks, and waits for the thread to end.
  void Stop();

  const ControllerConfig& config() const { return config_; }
  // The item with `key`, or null.
  const ItemConfig* Item(const std::string& key) const;
  // Queues a write of the checked `values` to writable item `key`; false
  // when too many are waiting.
  bool QueueWrite(const std::string& key, std::vector<Value> values);

 private:
  using Clock = std::chrono::steady_clock;
  struct ItemState {
    Clock::time_point due;
    std::string last;  // the JSON value last published, "" before the first
    Clock::time_point published;
  };
  struct Write {
    size_t item;
    std::vector<Value> values;
  };

  void Run();
  bool Open();                        // a handle, with the retry function and the receiver
  void Drop(const std::string& why);  // closes the handle: offline
  void SetOnline(bool online, const std::string& why);
  void Poll(size_t index);
  void DoWrite(const Write& w);
  static void TDAPI_CALL OnAlarm(intptr_t data, int32_t wparam, int32_t lparam);

  const ControllerConfig config_;
  CGateway* gateway_;
  std::vector<ItemState> items_;

  std::mutex lock_;  // guards stop_ and writes_
  std::condition_variable wake_;
  bool stop_ = false;
  std::deque<Write> writes_;

  // The rest belongs to the thread alone.
  TDLINK link_ = nullptr;
  int online_ = -1;  // -1 before the first news, then 0 or 1
  bool lostOnce_ = false;
  Clock::time_point nextOpen_;
  Clock::time_point nextProbe_;
  std::thread thread_;
};

}  // namespace tdgate

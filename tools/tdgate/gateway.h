// The gateway: its controllers, the broker and what goes between them.
//
// Topics (<c> a controller's name, <id> the gateway's):
//   tdapi/<c>/status              "online" / "offline", retained
//   tdapi/<c>/item/<key>          {"value": ..., "time": "..."}, retained, on change
//                                 and on the heartbeat
//   tdapi/<c>/alarm               {"seq": N, "wparam": W, "lparam": L, "time": "..."}, QoS 1
//   tdapi/<c>/set/<key>           a write request (when writes are on)
//   tdapi/<c>/set/<key>/result    {"ok": ..., "result": ..., "error": ..., "time": ...}
//   tdapi/_gateway/<id>/status    "online", retained; "offline" is the last will
//   tdapi/_gateway/<id>/stats     the counters, retained (also a page on
//                                 127.0.0.1:<metrics_port>/metrics)
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/tdgate/broker.h"
#include "tools/tdgate/config.h"
#include "tools/tdgate/controller.h"
#include "tools/tdgate/metrics.h"
#include "tools/tdgate/spool.h"

namespace tdgate {

struct Counters {
  std::atomic<uint64_t> polls{0};
  std::atomic<uint64_t> pollFailures{0};
  std::atomic<uint64_t> changes{0};
  std::atomic<uint64_t> alarms{0};
  std::atomic<uint64_t> reconnects{0};
  std::atomic<uint64_t> writes{0};
  std::atomic<uint64_t> writesRefused{0};
};

class CGateway {
 public:
  explicit CGateway(Config config);
  ~CGateway();

  // Opens the alarm spool, starts the broker's client and every controller;
  // false with a reason.
  bool Start(const std::string& password, std::string* error);
  // Publishes the counters when they are due; called by the main loop.
  void Tick();
  // Stops the controllers, says that they and the gateway are offline and
  // leaves the broker, waiting a little for the alarms in flight.
  void Stop();

  // From the controllers' threads.
  Counters& counters() { return counters_; }
  int32_t heartbeatS() const { return config_.gateway.heartbeatS; }
  void Status(const std::string& controller, bool online);
  void ItemValue(const std::string& controller, const std::string& key, const std::string& json,
                 std::chrono::system_clock::time_point time);
  void Alarm(const std::string& controller, int32_t wparam, int32_t lparam,
             std::chrono::system_clock::time_point time);
  void WriteResult(const std::string& controller, const std::string& key, bool ok, int32_t result,
                   const std::string& error);

  // The counters as the stats topic carries them, and as the metrics page.
  std::string StatsJson();
  std::string MetricsText();

 private:
  // A retained topic's latest payload, published now when the broker is
  // there and again after every reconnect.
  void Retain(const std::string& topic, const std::string& payload);
  void OnConnected();
  void OnMessage(const std::string& topic, const std::string& payload, bool retained);
  void Refuse(const std::string& controller, const std::string& key, const std::string& why);
  void HandAlarms();
  struct Figure {
    const char* name;
    const char* type;  // "counter" or "gauge"
    const char* help;
    uint64_t value;
  };
  std::vector<Figure> Figures();

  Config config_;
  std::string prefix_;  // "tdapi/_gateway/<id>/"
  Counters counters_;
  CBroker broker_;
  CAlarmSpool spool_;
  std::vector<std::unique_ptr<CController>> controllers_;
  CMetricsPage metrics_;

  std::mutex retainedLock_;  // held while publishing, so the latest always goes last
  std::map<std::string, std::string> retained_;
  std::chrono::steady_clock::time_point nextStats_;
  bool started_ = false;
};

}  // namespace tdgate

// The gateway's counters as a Prometheus text page on a port of localhost
// (GET /metrics), for a scraper on the same machine; off unless the
// configuration gives `metrics_port`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace tdgate {

class CMetricsPage {
 public:
  CMetricsPage() = default;
  ~CMetricsPage();
  CMetricsPage(const CMetricsPage&) = delete;
  CMetricsPage& operator=(const CMetricsPage&) = delete;

  // Listens on 127.0.0.1:`port` and answers with what `page` makes; false
  // with a reason.
  bool Start(uint16_t port, std::function<std::string()> page, std::string* error);
  void Stop();

 private:
  void Serve();

  uint16_t port_ = 0;
  uintptr_t listener_ = 0;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::function<std::string()> page_;
  std::thread thread_;
};

}  // namespace tdgate

// Prints one "name: value" line per figure:
//   handles_scaling_8             how much of the sockets' own scaling calls on
//                                 handles keep: (library calls/s with 8 threads
//                                 on 8 handles to 8 hosts / with 1) over (the
//                                 same two figures for a raw blocking socket
//                                 loop against the same hosts), measured in
//                                 one run (higher is better, 1 is all of it)
//   live_p99_with_silent_host_ms  p99 latency of calls on 7 handles to live
//                                 hosts while the 8th host is silent for 2 s
//                                 (lower is better)
// The hosts are simulated in this process on 127.0.0.1 to 127.0.0.8 with the
// library's fixed port; bench/run starts it in a network namespace.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/raw_command.h"
#include "common/stats.h"
#include "platform/socket.h"
#include "tdapi/tdapi.h"
#include "tools/tdhost/group.h"

namespace {

namespace p = td::platform;
using td::bench::Clock;
using td::bench::Median;
using td::bench::Percentile;

constexpr int kHosts = 8;
// How long each pass of calls runs, and passes per side (library and raw
// take turns; the median counts).
constexpr int kPassMs = 1200;
constexpr int kPasses = 3;
// The silent spell of the 8th host, and the wait limit of its handle: a call
// there fails after this long and is made again.
constexpr int kSilentMs = 2000;
constexpr int32_t kSilentHandleWaitMs = 250;
// Wait limit of the live handles; loopback answers far sooner.
constexpr int32_t kLiveWaitMs = 5000;
// The command of every call: 4, an item's value (ordinal 10, twin 1010),
// of item 1.
constexpr int kReadItemTwin = 1010;
constexpr int32_t kItem = 1;
// The hosts' port: the library's fixed one.
constexpr uint16_t kHostPort = 5566;

std::string HostAddress(int i) { return "127.0.0." + std::to_string(i + 1); }
std::basic_string<TDCHAR> Text(const std::string& s) { return {s.begin(), s.end()}; }
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using OpenFn = int32_t(TDAPI_CALL*)(const TDCHAR*, void**, int32_t);
using CloseFn = int32_t(TDAPI_CALL*)(void*);
using ReadFn = int32_t(TDAPI_CALL*)(void*, int32_t, int32_t*);
using RetryingFn = int32_t(TDAPI_CALL*)(void*, TdRetryingFn);
using ReconnectFn = int32_t(TDAPI_CALL*)(void*, const TDCHAR*);

void TDAPI_CALL StopAtOnce(void*, uint32_t, const TDCHAR*, int32_t* abortFlag) { *abortFlag = 1; }

struct Exports {
  OpenFn open = reinterpret_cast<OpenFn>(TdApiByOrdinal(1901));
  CloseFn close = reinterpret_cast<CloseFn>(TdApiByOrdinal(1902));
  ReadFn read = reinterpret_cast<ReadFn>(TdApiByOrdinal(kReadItemTwin));
  RetryingFn retrying = reinterpret_cast<RetryingFn>(TdApiByOrdinal(1411));
  ReconnectFn reconnect = reinterpret_cast<ReconnectFn>(TdApiByOrdinal(1904));
  bool ok() const { return open && close && read && retrying && reconnect; }
};

// Calls per second of `threads` threads, thread i calling `call(i)` for
// kPassMs; -1 when a call failed.
template <class Call>
double CallsPerSecond(int threads, Call call) {
  std::atomic<bool> go{false}, stop{false}, failed{false};
  std::atomic<long> total{0};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      long n = 0;
      while (!stop.load()) {
        if (!call(i)) {
          failed = true;
          break;
        }
        ++n;
      }
      total += n;
    });
  }
  const auto start = Clock::now();
  go = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
  stop = true;
  for (auto& t : pool) t.join();
  const double seconds = Ms(Clock::now() - start) / 1000.0;
  return failed ? -1 : static_cast<double>(total.load()) / seconds;
}

// The scaling figure; -1 when something failed.
double Scaling(const Exports& x, const std::vector<void*>& handles) {
  // One blocking socket per thread, the same request frame as the library's
  // command 4, its reply read whole and not checked. A client that did not
  // connect fails its calls, and the figure with them.
  std::vector<std::unique_ptr<td::bench::RawCommandCaller>> raw;
  for (int i = 0; i < kHosts; ++i) {
    raw.push_back(
        std::make_unique<td::bench::RawCommandCaller>(kItem, td::bench::RawChecks::kNone));
    uint32_t address = 0;
    p::ParseIPv4(HostAddress(i).c_str(), &address);
    raw.back()->Connect(address, kHostPort, 0);
  }
  auto library = [&](int i) {
    int32_t value = 0;
    return x.read(handles[static_cast<size_t>(i)], kItem, &value) == 0;
  };
  auto socketLoop = [&](int i) { return raw[static_cast<size_t>(i)]->Call(nullptr); };
  std::vector<double> lib1, lib8, raw1, raw8;
  for (int pass = 0; pass < kPasses; ++pass) {
    lib1.push_back(CallsPerSecond(1, library));
    raw1.push_back(CallsPerSecond(1, socketLoop));
    lib8.push_back(CallsPerSecond(kHosts, library));
    raw8.push_back(CallsPerSecond(kHosts, socketLoop));
  }
  const double l1 = Median(lib1), l8 = Median(lib8), r1 = Median(raw1), r8 = Median(raw8);
  std::fprintf(
      stderr,
      "handles: library %.0f calls/s with 1 thread, %.0f with %d (%.2fx); raw %.0f, %.0f (%.2fx)\n",
      l1, l8, kHosts, l8 / l1, r1, r8, r8 / r1);
  if (l1 <= 0 || l8 <= 0 || r1 <= 0 || r8 <= 0) return -1;
  return (l8 / l1) / (r8 / r1);
}

// The p99 figure; -1 when something failed.
double LiveP99WithSilentHost(const Exports& x, tdhost::CHostGroup& hosts,
                             const std::vector<void*>& handles) {
  // The 8th handle: a failed step ends its call, so that it keeps calling
  // into the silence, one wait limit after the other.
  void* silent = nullptr;
  if (x.open(Text(HostAddress(kHosts - 1)).c_str(), &silent, kSilentHandleWaitMs) != 0) return -1;
  x.retrying(silent, &StopAtOnce);
  std::atomic<bool> stop{false}, failed{false};
  std::atomic<long> silentCalls{0};
  std::vector<std::vector<double>> latencies(kHosts - 1);
  std::vector<std::thread> pool;
  hosts.Control("@" + HostAddress(kHosts - 1) + " fault * silence");
  for (int i = 0; i < kHosts - 1; ++i) {
    pool.emplace_back([&, i] {
      while (!stop.load()) {
        int32_t value = 0;
        const auto t0 = Clock::now();
        if (x.read(handles[static_cast<size_t>(i)], 1, &value) != 0) failed = true;
        latencies[static_cast<size_t>(i)].push_back(Ms(Clock::now() - t0));
      }
    });
  }
  pool.emplace_back([&] {
    const auto host = Text(HostAddress(kHosts - 1));
    while (!stop.load()) {
      int32_t value = 0;
      // A failed call closes the connection; the next one connects again
      // and waits into the silence once more.
      if (x.read(silent, 1, &value) != 0) x.reconnect(silent, host.c_str());
      ++silentCalls;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(kSilentMs));
  stop = true;
  for (auto& t : pool) t.join();
  hosts.Control("@" + HostAddress(kHosts - 1) + " clear");
  x.close(silent);
  std::vector<double> all;
  for (const auto& v : latencies) all.insert(all.end(), v.begin(), v.end());
  std::fprintf(stderr,
               "handles: %zu live calls during the silence, p50 %.3f ms, p99 %.3f ms, max %.3f ms; "
               "%ld calls into the silence\n",
               all.size(), Percentile(all, 0.5), Percentile(all, 0.99), Percentile(all, 1.0),
               silentCalls.load());
  if (failed || all.empty()) return -1;
  return Percentile(all, 0.99);
}

}  // namespace

int main() {
  p::SocketStartup();
  int status = 0;
  {
    tdhost::CHostGroup hosts;
    for (int i = 0; i < kHosts; ++i) {
      tdhost::HostOptions o;
      o.address = HostAddress(i);
      if (hosts.Add(o) != 0) {
        std::fprintf(stderr, "handles: no host on %s\n", o.address.c_str());
        return 1;
      }
    }
    Exports x;
    if (!x.ok()) {
      std::fprintf(stderr, "handles: the library lacks the handle exports\n");
      return 1;
    }
    std::vector<void*> handles(kHosts, nullptr);
    for (int i = 0; i < kHosts; ++i) {
      if (x.open(Text(HostAddress(i)).c_str(), &handles[static_cast<size_t>(i)], kLiveWaitMs) !=
          0) {
        std::fprintf(stderr, "handles: no handle to %s\n", HostAddress(i).c_str());
        return 1;
      }
    }
    const double scaling = Scaling(x, handles);
    const double p99 = LiveP99WithSilentHost(x, hosts, handles);
    for (void* h : handles) x.close(h);
    if (scaling < 0 || p99 < 0) status = 1;
    std::printf("handles_scaling_8: %.2f\n", scaling);
    std::printf("live_p99_with_silent_host_ms: %.2f\n", p99);
    hosts.Stop();
  }
  p::SocketCleanup();
  return status;
}

// The fleet: one process with a handle to each of many controller hosts,
// calling each host once a second from a small pool of threads, as a cell
// controller that watches a hall of machines does. Prints one "name: value"
// line per figure (the suffix is "_wine" for the Windows build under Wine):
//   fleet_p99_ms                 p99 of the calls' round trips (lower is better)
//   fleet_cpu_s_per_1000_calls   processor time of this process per 1000 calls
//   fleet_rss_kib_per_handle     resident memory the open handles added, per handle
//   fleet_vm_kib_per_handle      address space the open handles added, per handle
//   fleet_handles                the handles the fleet ran with
//   fleet_handles_fit            (--limit) how many handles one process held
//                                at once before the first failure (an open
//                                that failed, or no room for a thread), up to
//                                the limit or the hosts' number
// The hosts are one tdhost process serving every address of the fleet
// (bench/fleet/with-hosts starts it in a network namespace of its own);
// --print-addresses N prints its --address options.
//
//   fleet_bench --hosts N [--seconds S] [--threads T] [--limit M]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#  include <windows.h>
#  include <psapi.h>
#else
#  include <sys/resource.h>
#endif

#include "common/stats.h"
#include "support/tdapi_loader.h"
#include "tdapi/tdapi.h"

namespace {

using td::bench::Clock;
using td::bench::Percentile;

#ifdef _WIN32
constexpr char kSuffix[] = "_wine";
#else
constexpr char kSuffix[] = "";
#endif

// Every host is called once in this period.
constexpr int kPeriodMs = 1000;
// How long a call may wait for its host; loopback answers far sooner.
constexpr int32_t kCallWaitMs = 5000;
// The command of every call: 4, an item's value (ordinal 10, twin 1010).
constexpr int kReadItemTwin = 1010;
constexpr int32_t kItem = 1;

// Host i of the fleet: 127.1.(i / 200).(i % 200 + 1), all on the namespace's
// loopback.
std::string HostAddress(int i) {
  return "127.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
}
std::basic_string<TDCHAR> Text(const std::string& s) { return {s.begin(), s.end()}; }

using OpenFn = int32_t(TDAPI_CALL*)(const TDCHAR*, void**, int32_t);
using CloseFn = int32_t(TDAPI_CALL*)(void*);
using ReadFn = int32_t(TDAPI_CALL*)(void*, int32_t, int32_t*);

struct Exports {
  std::unique_ptr<td::test::LoadedLibrary> lib;
  OpenFn open = nullptr;
  CloseFn close = nullptr;
  ReadFn read = nullptr;
  bool Load() {
    lib.reset(new td::test::LoadedLibrary(TD_BENCH_LIBRARY_PATH));
    open = reinterpret_cast<OpenFn>(lib->ByOrdinal(1901));
    close = reinterpret_cast<CloseFn>(lib->ByOrdinal(1902));
    read = reinterpret_cast<ReadFn>(lib->ByOrdinal(kReadItemTwin));
    return open && close && read;
  }
};

// This process's resident memory and address space in KiB, and its processor
// time in seconds.
struct Usage {
  double rssKib = 0, vmKib = 0, cpuSeconds = 0;
};

Usage Now() {
  Usage u;
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc))
    u.rssKib = static_cast<double>(pmc.WorkingSetSize) / 1024;
  MEMORYSTATUSEX ms;
  ms.dwLength = sizeof ms;
  if (GlobalMemoryStatusEx(&ms))
    u.vmKib = static_cast<double>(ms.ullTotalVirtual - ms.ullAvailVirtual) / 1024;
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    auto ticks = [](const FILETIME& f) {
      return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    u.cpuSeconds = (ticks(kernel) + ticks(user)) / 1e7;
  }
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) u.rssKib = std::atof(line.c_str() + 6);
    if (line.compare(0, 7, "VmSize:") == 0) u.vmKib = std::atof(line.c_str() + 7);
  }
  rusage r;
  if (getrusage(RUSAGE_SELF, &r) == 0)
    u.cpuSeconds =
        r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
#endif
  return u;
}

// Whether the process can still start a thread like a handle's alarm thread
// (a stack of 256 KiB): once it cannot, new handles open without their
// alarm thread, and the process has no room for threads of its own either.
#ifdef _WIN32
DWORD WINAPI DoNothing(void*) { return 0; }
#endif

bool ThreadStillStarts() {
#ifdef _WIN32
  HANDLE h = CreateThread(nullptr, 256 * 1024, DoNothing, nullptr,
                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!h) return false;
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  return true;
#else
  return true;  // a 64-bit process: address space is no limit here
#endif
}

// How many handles are opened between two looks at ThreadStillStarts.
constexpr size_t kOpenBatch = 50;
// A process that has no room for more handles closes this many again before
// its calls, which need memory of their own.
constexpr size_t kRoomHandles = 100;

// Opens handles to hosts first, first + 1, ... (round robin over `hosts`)
// into `handles` until it holds `count`, one fails to open, or a batch left
// no room for a thread (that batch is closed again).
void OpenHandles(const Exports& x, int hosts, size_t count, std::vector<void*>* handles) {
  while (handles->size() < count) {
    const size_t batchStart = handles->size();
    while (handles->size() < count && handles->size() - batchStart < kOpenBatch) {
      void* h = nullptr;
      const int i = static_cast<int>(handles->size()) % hosts;
      if (x.open(Text(HostAddress(i)).c_str(), &h, kCallWaitMs) != 0 || !h) return;
      handles->push_back(h);
    }
    if (!ThreadStillStarts()) {
      while (handles->size() > batchStart) {
        x.close(handles->back());
        handles->pop_back();
      }
      return;
    }
  }
}

struct FleetResult {
  std::vector<double> latenciesMs;
  long failed = 0;
};

// The calling threads, started before the handles are opened (a 32-bit
// process full of handles has no room left for new threads). Run calls every
// handle once per kPeriodMs for `seconds`, handle i at offset
// i * kPeriodMs / n within the period; thread t takes the handles i with
// i % threads == t.
class Fleet {
 public:
  // `calls`: how many calls the run makes at most, for the samples' room.
  Fleet(const Exports& x, int threads, size_t calls) : x_(x), parts_(static_cast<size_t>(threads)) {
    for (auto& p : parts_) p.latenciesMs.reserve(calls / parts_.size() + 1);
    for (int t = 0; t < threads; ++t) pool_.emplace_back([this, t, threads] { Calls(t, threads); });
  }
  ~Fleet() { Run({}, 0); }

  FleetResult Run(const std::vector<void*>& handles, int seconds) {
    if (pool_.empty()) return {};
    handles_ = &handles;
    seconds_ = seconds;
    start_ = Clock::now() + std::chrono::milliseconds(100);
    go_ = true;
    for (auto& th : pool_) th.join();
    pool_.clear();
    FleetResult all;
    for (auto& p : parts_) {
      all.latenciesMs.insert(all.latenciesMs.end(), p.latenciesMs.begin(), p.latenciesMs.end());
      all.failed += p.failed;
    }
    return all;
  }

 private:
  void Calls(int t, int threads) {
    while (!go_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::vector<void*>& handles = *handles_;
    const int n = static_cast<int>(handles.size());
    FleetResult& out = parts_[static_cast<size_t>(t)];
    for (int round = 0; round < seconds_; ++round) {
      for (int i = t; i < n; i += threads) {
        const auto due = start_ + std::chrono::milliseconds(round * kPeriodMs) +
                         std::chrono::microseconds(int64_t{i} * kPeriodMs * 1000 / n);
        std::this_thread::sleep_until(due);
        int32_t value = 0;
        const auto t0 = Clock::now();
        if (x_.read(handles[static_cast<size_t>(i)], kItem, &value) != 0) ++out.failed;
        out.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    }
  }

  const Exports& x_;
  std::vector<FleetResult> parts_;
  std::vector<std::thread> pool_;
  std::atomic<bool> go_{false};
  const std::vector<void*>* handles_ = nullptr;
  int seconds_ = 0;
  Clock::time_point start_;
};

int IntAfter(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--print-addresses") == 0) {
    for (int i = 0; i < std::atoi(argv[2]); ++i)
      std::printf("--address %s\n", HostAddress(i).c_str());
    return 0;
  }
  const int hosts = IntAfter(argc, argv, "--hosts", 1000);
  const int seconds = IntAfter(argc, argv, "--seconds", 30);
  const int threads = IntAfter(argc, argv, "--threads", 8);
  const int limit = IntAfter(argc, argv, "--limit", 0);
  Exports x;
  if (!x.Load()) {
    std::fprintf(stderr, "fleet: the library did not load\n");
    return 1;
  }
  int status = 0;
  Fleet fleet(x, threads, static_cast<size_t>(seconds) * static_cast<size_t>(hosts));
  const Usage before = Now();
  const Clock::time_point openStart = Clock::now();
  std::vector<void*> handles;
  OpenHandles(x, hosts, static_cast<size_t>(hosts), &handles);
  const double openSeconds = td::bench::Seconds(openStart, Clock::now());
  const Usage opened = Now();
  size_t fit = handles.size();
  if (fit == static_cast<size_t>(hosts) && limit > hosts) {
    // More handles on the same hosts, until one fails, a thread no longer
    // starts, or the limit; then back to the fleet's.
    OpenHandles(x, hosts, static_cast<size_t>(limit), &handles);
    fit = handles.size();
    std::fprintf(stderr, "fleet%s: %zu handles open at once, address space %.0f MiB\n", kSuffix,
                 fit, Now().vmKib / 1024);
  }
  // A process that ran out of room for handles keeps some for the calls.
  const size_t keep = fit < static_cast<size_t>(hosts) ? fit - std::min(fit, kRoomHandles)
                                                       : static_cast<size_t>(hosts);
  while (handles.size() > keep) {
    x.close(handles.back());
    handles.pop_back();
  }
  const int n = static_cast<int>(handles.size());
  std::fprintf(stderr, "fleet%s: %zu of %d handles opened in %.1f s, the fleet runs with %d\n",
               kSuffix, std::min(fit, static_cast<size_t>(hosts)), hosts, openSeconds, n);
  if (n == 0) return 1;
  const FleetResult r = fleet.Run(handles, seconds);
  const Usage after = Now();
  const double calls = static_cast<double>(r.latenciesMs.size());
  std::fprintf(stderr,
               "fleet%s: %d handles, %d threads, %.0f calls in %d s (%ld failed): p50 %.3f ms, "
               "p99 %.3f ms, max %.3f ms; process RSS %.0f MiB, address space %.0f MiB\n",
               kSuffix, n, threads, calls, seconds, r.failed, Percentile(r.latenciesMs, 0.5),
               Percentile(r.latenciesMs, 0.99), Percentile(r.latenciesMs, 1.0), after.rssKib / 1024,
               after.vmKib / 1024);
  if (r.failed > 0 || calls == 0) status = 1;
  const double perHandle = static_cast<double>(std::min(fit, static_cast<size_t>(hosts)));
  std::printf("fleet_p99_ms%s: %.2f\n", kSuffix, Percentile(r.latenciesMs, 0.99));
  std::printf("fleet_cpu_s_per_1000_calls%s: %.3f\n", kSuffix,
              calls > 0 ? (after.cpuSeconds - opened.cpuSeconds) / calls * 1000 : -1);
  std::printf("fleet_rss_kib_per_handle%s: %.1f\n", kSuffix,
              (opened.rssKib - before.rssKib) / perHandle);
  std::printf("fleet_vm_kib_per_handle%s: %.0f\n", kSuffix,
              (opened.vmKib - before.vmKib) / perHandle);
  std::printf("fleet_handles%s: %d\n", kSuffix, n);
  if (limit > 0) std::printf("fleet_handles_fit%s: %zu\n", kSuffix, fit);
  for (void* h : handles) x.close(h);
  return status;
}

// Prints one "name: ratio" line: the median round trip of Api10 in remote
// mode (command 4: a 28-byte request frame, a 24-byte reply frame) through
// the loaded library, over the median of a raw blocking ping-pong of the
// same bytes, with the CRC built and checked, against the same minimal host
// (lower is better). Natively the figure is call_vs_raw; the Windows build,
// run under Wine against raw Winsock, prints call_vs_raw_wine. The absolute
// medians go to stderr.
//
// bench/run starts the host in a process of its own (bench/call/with-host:
// this program with --host-only) and the bench with --external-host. Without
// options the bench starts the host in this process, for a run by hand.
//
// --external-host: use a host already listening on 127.0.0.1:5566 instead
// of starting one here. --host-only: be that host, until the clients that
// came have left (at most kHostOnlyLimitMs). --one-side library|raw COUNT
// (after --external-host): only COUNT round trips of that side after the
// warm-up, and no figure, for a count of the system calls (strace) or Wine
// server requests (WINEDEBUG=+server) one round trip costs: the difference
// of two counts over the difference of their COUNTs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/raw_command.h"
#include "common/remote.h"
#include "common/stats.h"
#include "minimal_host.h"
#include "platform/socket.h"
#include "support/tdapi_loader.h"
#include "tdapi/tdapi.h"

namespace {

namespace p = td::platform;
using td::bench::Median;

#ifdef _WIN32
constexpr char kFigure[] = "call_vs_raw_wine";
#else
constexpr char kFigure[] = "call_vs_raw";
#endif

// The library's fixed command port; the bench runs in a namespace of its own.
constexpr uint16_t kHostPort = 5566;
constexpr int32_t kItem = 17;
// Round trips measured per side, and those of each side before the first
// that counts.
constexpr int kSamples = 5000;
constexpr int kWarmup = 1000;
// How long a host of its own process serves at most.
constexpr int kHostOnlyLimitMs = 120000;
// Loopback answers at once; this only bounds a broken set-up (and, with
// a host of its own process, that host's start).
constexpr int32_t kConnectWaitMs = 5000;

using UninitFn = int32_t(TDAPI_CALL*)();
using Api10Fn = int32_t(TDAPI_CALL*)(int32_t item, int32_t* value);

// The exports of the loaded library, bound by ordinal.
struct Exports {
  std::unique_ptr<td::test::LoadedLibrary> lib;
  td::bench::InitRemoteFn init = nullptr;
  UninitFn uninit = nullptr;
  Api10Fn api10 = nullptr;

  bool Load() {
    lib.reset(new td::test::LoadedLibrary(TD_BENCH_LIBRARY_PATH));
    init = reinterpret_cast<td::bench::InitRemoteFn>(lib->ByOrdinal(401));
    uninit = reinterpret_cast<UninitFn>(lib->ByOrdinal(404));
    api10 = reinterpret_cast<Api10Fn>(lib->ByOrdinal(10));
    return init && uninit && api10;
  }

  // Remote mode on the host, with the stand-in user-extension library loaded
  // first when the machine has none of its own.
  bool Open() {
    return td::bench::OpenRemoteWithStandIn(init, "127.0.0.1", kConnectWaitMs,
                                            TD_BENCH_EXTENSION_PATH);
  }
};

double CallRatio(Exports& api, td::bench::RawCommandCaller& raw) {
  bool ok = true;
  int32_t value = 0;
  auto lib = [&] { ok = api.api10(kItem, &value) == 0 && value == td::bench::kHostValue && ok; };
  auto rawTrip = [&] { ok = raw.Call(&value) && value == td::bench::kHostValue && ok; };

  for (int i = 0; i < kWarmup; ++i) {
    lib();
    rawTrip();
  }
  // The two sides take turns call by call, so that both meet the same load
  // on a shared machine.
  std::vector<double> rawTimes, libTimes;
  td::bench::TimeInTurns(kSamples, rawTrip, lib, &rawTimes, &libTimes);
  if (!ok) {
    std::fprintf(stderr, "%s: a round trip failed\n", kFigure);
    return 0;
  }
  const double r = Median(rawTimes), l = Median(libTimes);
  std::fprintf(stderr, "%s: raw %.1f us, library %.1f us (median of %d)\n", kFigure, r * 1e6,
               l * 1e6, kSamples);
  return l / r;
}

// The --one-side run: `count` round trips of one side; true when all passed.
bool OneSide(Exports& api, td::bench::RawCommandCaller& raw, bool library, int count) {
  bool ok = true;
  int32_t value = 0;
  for (int i = 0; i < kWarmup + count; ++i) {
    ok = (library ? api.api10(kItem, &value) == 0 : raw.Call(&value)) &&
         value == td::bench::kHostValue && ok;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool externalHost = argc > 1 && std::strcmp(argv[1], "--external-host") == 0;
  p::SocketStartup();
  if (argc > 1 && std::strcmp(argv[1], "--host-only") == 0) {
    td::bench::MinimalHost host(kHostPort);
    return host.ok() && host.WaitUntilClientsLeave(kHostOnlyLimitMs) ? 0 : 1;
  }
  double ratio = 0;
  {
    std::unique_ptr<td::bench::MinimalHost> host;
    if (!externalHost) host.reset(new td::bench::MinimalHost(kHostPort));
    Exports api;
    // The raw side checks its replies as the library does.
    td::bench::RawCommandCaller raw(kItem, td::bench::RawChecks::kAsLibrary);
    if (host && !host->ok()) {
      std::fprintf(stderr, "%s: port %u cannot be listened on\n", kFigure, kHostPort);
    } else if (!raw.Connect(p::LoopbackAddress(), kHostPort, externalHost ? kConnectWaitMs : 0)) {
      std::fprintf(stderr, "%s: the raw connection failed\n", kFigure);
    } else if (!api.Load() || !api.Open()) {
      std::fprintf(stderr, "%s: the library did not load or connect\n", kFigure);
    } else {
      if (argc > 4 && std::strcmp(argv[2], "--one-side") == 0) {
        const bool ok = OneSide(api, raw, std::strcmp(argv[3], "library") == 0, std::atoi(argv[4]));
        api.uninit();
        return ok ? 0 : 1;
      }
      ratio = CallRatio(api, raw);
      api.uninit();
    }
  }
  std::printf("%s: %.2f\n", kFigure, ratio);
  p::SocketCleanup();
  return ratio > 0 ? 0 : 1;
}

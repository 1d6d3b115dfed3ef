// Prints one "name: ratio" line: the median round trip of Api10 in remote
// mode (command 4: a 28-byte request frame, a 24-byte reply frame) through
// the loaded library, over the median of a raw blocking ping-pong of the
// same bytes, with the CRC built and checked, against the same minimal host
// in this process (lower is better). Natively the figure is call_vs_raw; the
// Windows build, run under Wine against raw Winsock, prints call_vs_raw_wine.
// The absolute medians go to stderr.
//
// --external-host: use a host already listening on 127.0.0.1:5566 instead
// of starting one here. --host-only: be that host, until the clients that
// came have left (at most kHostOnlyLimitMs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "minimal_host.h"
#include "platform/dynlib.h"
#include "platform/socket.h"
#include "platform/types.h"
#include "tdapi/tdapi.h"
#include "transport/crc32.h"
#include "transport/frame.h"

namespace {

namespace p = td::platform;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32
constexpr char kFigure[] = "call_vs_raw_wine";
#else
constexpr char kFigure[] = "call_vs_raw";
#endif

// The library's fixed command port; the bench runs in a namespace of its own.
constexpr uint16_t kHostPort = 5566;
// Command 4 (ordinal 10): the item number, 4 reserved bytes.
constexpr uint16_t kCommand = 4;
constexpr uint32_t kRequestPayload = 12;
constexpr uint32_t kRequestBytes = kRequestPayload + td::kFrameOverhead;
constexpr uint32_t kReplyBytes = 8 + td::kFrameOverhead;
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
constexpr int kConnectPauseMs = 20;

using InitFn = int32_t(TDAPI_CALL*)(const TDCHAR* host, int32_t timeoutMs);
using UninitFn = int32_t(TDAPI_CALL*)();
using Api10Fn = int32_t(TDAPI_CALL*)(int32_t item, int32_t* value);
using ByOrdinalFn = void*(TDAPI_CALL*)(int ordinal);

td::tdstring Text(const std::string& ascii) { return td::tdstring(ascii.begin(), ascii.end()); }

// A build path as the library loader takes it: under Wine a Linux path is
// reached through drive Z:.
td::tdstring LibraryPath(const char* path) {
  std::string s = path;
#ifdef _WIN32
  if (!s.empty() && s[0] == '/') s = "Z:" + s;
  std::replace(s.begin(), s.end(), '/', '\\');
#endif
  return Text(s);
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The exports of the loaded library, bound by ordinal.
struct Exports {
  InitFn init = nullptr;
  UninitFn uninit = nullptr;
  Api10Fn api10 = nullptr;

  bool Load() {
    const td::tdstring path = LibraryPath(TD_BENCH_LIBRARY_PATH);
    p::LibraryHandle lib = p::LoadLibraryByPath(path.c_str());
    if (!lib) return false;
#ifdef _WIN32
    auto at = [&](int n) { return p::FindExportByOrdinal(lib, n); };
#else
    auto byOrdinal = reinterpret_cast<ByOrdinalFn>(p::FindExportByName(lib, "TdApiByOrdinal"));
    if (!byOrdinal) return false;
    auto at = [&](int n) { return byOrdinal(n); };
#endif
    init = reinterpret_cast<InitFn>(at(401));
    uninit = reinterpret_cast<UninitFn>(at(404));
    api10 = reinterpret_cast<Api10Fn>(at(10));
    return init && uninit && api10;
  }

  // Remote mode on the host, with the stand-in user-extension library loaded
  // first when the machine has none of its own.
  bool Open() {
    const td::tdstring host = Text("127.0.0.1");
    const auto* h = reinterpret_cast<const TDCHAR*>(host.c_str());
    if (init(h, kConnectWaitMs) == 0) return true;
    const td::tdstring standIn = LibraryPath(TD_BENCH_EXTENSION_PATH);
    if (!p::LoadLibraryByPath(standIn.c_str())) return false;
    return init(h, kConnectWaitMs) == 0;
  }
};

// The raw side: a blocking socket, the frame built and its answer checked
// as the library would.
class RawCaller {
 public:
  // Connects to the host, trying again for a while when `patient` (a host
  // of its own process may still be starting).
  bool Connect(bool patient) {
    for (int attempt = 0;; ++attempt) {
      s_ = p::CreateStreamSocket();
      if (s_ == p::kInvalidSocket) return false;
      if (p::Connect(s_, p::LoopbackAddress(), kHostPort) == 0) return true;
      p::CloseSocket(s_);
      s_ = p::kInvalidSocket;
      if (!patient || attempt * kConnectPauseMs >= kConnectWaitMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPauseMs));
    }
  }
  ~RawCaller() {
    if (s_ != p::kInvalidSocket) p::CloseSocket(s_);
  }
  // One round trip; the value from a reply whose CRC and command match.
  bool Call(int32_t* value) {
    const uint32_t param = kCommand | static_cast<uint32_t>(sequence_++) << 16;
    td::EncodeFrameHeader({kRequestPayload, td::kPacketCommand, 0, param}, out_);
    td::StoreLe32(kCommand, out_ + td::kFrameHeaderSize);
    td::StoreLe32(static_cast<uint32_t>(kItem), out_ + td::kFrameHeaderSize + 4);
    td::StoreLe32(0, out_ + td::kFrameHeaderSize + 8);
    td::StoreLe32(td::Crc32Update(0, out_, td::kFrameHeaderSize + kRequestPayload),
                  out_ + td::kFrameHeaderSize + kRequestPayload);
    if (p::Send(s_, out_, kRequestBytes) != static_cast<int>(kRequestBytes)) return false;
    for (uint32_t have = 0; have < kReplyBytes;) {
      const int n = p::Receive(s_, in_ + have, static_cast<int>(kReplyBytes - have));
      if (n <= 0) return false;
      have += static_cast<uint32_t>(n);
    }
    const td::FrameHeader h = td::DecodeFrameHeader(in_);
    const uint32_t crc = td::Crc32Update(0, in_, td::kFrameHeaderSize + h.length);
    if (h.length != 8 || (h.param & 0xFFFFu) != kCommand ||
        td::LoadLe32(in_ + td::kFrameHeaderSize + h.length) != crc)
      return false;
    *value = static_cast<int32_t>(td::LoadLe32(in_ + td::kFrameHeaderSize + 4));
    return td::LoadLe32(in_ + td::kFrameHeaderSize) == 0;
  }

 private:
  p::SocketHandle s_ = p::kInvalidSocket;
  uint8_t sequence_ = 0;
  unsigned char out_[kRequestBytes];
  unsigned char in_[kReplyBytes];
};

double CallRatio(Exports& api, RawCaller& raw) {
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
  rawTimes.reserve(kSamples);
  libTimes.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    auto t0 = Clock::now();
    rawTrip();
    auto t1 = Clock::now();
    lib();
    auto t2 = Clock::now();
    rawTimes.push_back(Seconds(t0, t1));
    libTimes.push_back(Seconds(t1, t2));
  }
  if (!ok) {
    std::fprintf(stderr, "%s: a round trip failed\n", kFigure);
    return 0;
  }
  const double r = Median(rawTimes), l = Median(libTimes);
  std::fprintf(stderr, "%s: raw %.1f us, library %.1f us (median of %d)\n", kFigure, r * 1e6, l * 1e6,
               kSamples);
  return l / r;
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
    RawCaller raw;
    if (host && !host->ok()) {
      std::fprintf(stderr, "%s: port %u cannot be listened on\n", kFigure, kHostPort);
    } else if (!raw.Connect(externalHost)) {
      std::fprintf(stderr, "%s: the raw connection failed\n", kFigure);
    } else if (!api.Load() || !api.Open()) {
      std::fprintf(stderr, "%s: the library did not load or connect\n", kFigure);
    } else {
      ratio = CallRatio(api, raw);
      api.uninit();
    }
  }
  std::printf("%s: %.2f\n", kFigure, ratio);
  p::SocketCleanup();
  return ratio > 0 ? 0 : 1;
}

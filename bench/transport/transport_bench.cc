// Prints one "name: ratio" line per figure:
//   crc32_vs_zlib     throughput of Crc32Update over zlib's crc32 (higher is better)
//   crc32_vs_isal     throughput of Crc32Update over ISA-L's crc32_gzip_refl,
//                     the fastest published kernel for this CRC (higher is better)
//   roundtrip_vs_raw  median command round trip over a raw ping-pong of the
//                     same bytes against the same echo peer (lower is better)
#include <isa-l/crc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "common/stats.h"
#include "platform/socket.h"
#include "transport/client.h"
#include "transport/crc32.h"
#include "transport/frame.h"

namespace {

using td::bench::Clock;
using td::bench::Median;
using td::bench::Seconds;

// The buffer the CRC figures are measured on.
constexpr size_t kCrcBytes = 64u << 20;
// Passes over it per kernel; the best pass counts, which filters out noise.
constexpr int kCrcPasses = 7;
// A command with a small request, as most catalogue calls are.
constexpr uint32_t kRequestBytes = 16;
constexpr uint32_t kFrameBytes = kRequestBytes + td::kFrameOverhead;
// Round trips per side, and those of each side before the first that counts.
constexpr int kSamples = 10000;
constexpr int kWarmup = 2000;

template <typename F>
double OnePass(F f) {
  auto t0 = Clock::now();
  f();
  return Seconds(t0, Clock::now());
}

struct CrcRatios {
  double zlib = 0, isal = 0;
};

// Both over the same 64 MiB, each kernel's best pass; zero when a result
// differs from ours.
CrcRatios CrcRatio() {
  std::vector<unsigned char> data(kCrcBytes);
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  volatile uint32_t sink = 0;
  const uint32_t expected = td::Crc32Update(0, data.data(), kCrcBytes);
  if (expected != crc32(0L, data.data(), kCrcBytes) ||
      expected != crc32_gzip_refl(0, data.data(), kCrcBytes)) {
    std::fprintf(stderr, "crc32: results differ from zlib or ISA-L\n");
    return {};
  }
  // The passes of the three take turns, so that all meet the same load.
  double zlib = 1e30, isal = 1e30, ours = 1e30;
  for (int i = 0; i < kCrcPasses; ++i) {
    zlib = std::min(zlib, OnePass([&] {
                      sink = sink + static_cast<uint32_t>(crc32(0L, data.data(), kCrcBytes));
                    }));
    isal =
        std::min(isal, OnePass([&] { sink = sink + crc32_gzip_refl(0, data.data(), kCrcBytes); }));
    ours =
        std::min(ours, OnePass([&] { sink = sink + td::Crc32Update(0, data.data(), kCrcBytes); }));
  }
  const char* kernel = td::Crc32UsesWideFolding()  ? "512-bit folding"
                       : td::Crc32UsesYmmFolding() ? "256-bit folding"
                       : td::Crc32UsesFolding()    ? "128-bit folding"
                                                   : "tables";
  std::fprintf(stderr, "crc32: zlib %.2f GB/s, ISA-L %.2f GB/s, ours %.2f GB/s (%s)\n",
               kCrcBytes / zlib / 1e9, kCrcBytes / isal / 1e9, kCrcBytes / ours / 1e9, kernel);
  return {zlib / ours, isal / ours};
}

// The minimal echo peer of both sides: one thread that accepts the raw
// connection, then the library's, and then answers them in turn (the two
// sides call in turn), reading kFrameBytes and sending them back, until one
// of them ends. One thread for both: both meet the same wake-ups.
bool Echo(td::platform::SocketHandle s) {
  unsigned char buf[kFrameBytes];
  uint32_t have = 0;
  while (have < kFrameBytes) {
    int n = td::platform::Receive(s, buf + have, static_cast<int>(kFrameBytes - have));
    if (n <= 0) return false;
    have += static_cast<uint32_t>(n);
  }
  return td::platform::Send(s, buf, kFrameBytes) == static_cast<int>(kFrameBytes);
}

void EchoPeer(td::platform::SocketHandle listener) {
  td::platform::SocketHandle raw = td::platform::Accept(listener, nullptr, nullptr);
  td::platform::SocketHandle lib = td::platform::Accept(listener, nullptr, nullptr);
  while (raw != td::platform::kInvalidSocket && lib != td::platform::kInvalidSocket && Echo(raw) &&
         Echo(lib)) {
  }
  for (td::platform::SocketHandle s : {raw, lib})
    if (s != td::platform::kInvalidSocket) td::platform::CloseSocket(s);
}

struct Peer {
  td::platform::SocketHandle listener = td::platform::CreateStreamSocket();
  uint16_t port = 0;
  std::thread thread;
  Peer() {
    td::platform::Bind(listener, td::platform::LoopbackAddress(), 0);
    td::platform::Listen(listener, 2);
    td::platform::LocalAddress(listener, nullptr, &port);
    thread = std::thread(EchoPeer, listener);
  }
  ~Peer() {
    thread.join();
    td::platform::CloseSocket(listener);
  }
};

bool RawRoundTrip(td::platform::SocketHandle s, unsigned char* frame) {
  if (td::platform::Send(s, frame, kFrameBytes) != static_cast<int>(kFrameBytes)) return false;
  uint32_t have = 0;
  while (have < kFrameBytes) {
    int n = td::platform::Receive(s, frame + have, static_cast<int>(kFrameBytes - have));
    if (n <= 0) return false;
    have += static_cast<uint32_t>(n);
  }
  return true;
}

double RoundTripRatio() {
  Peer peer;
  td::platform::SocketHandle raw = td::platform::CreateStreamSocket();
  if (td::platform::Connect(raw, td::platform::LoopbackAddress(), peer.port) != 0) return 0;
  td::CTCPFunctionClient client;
  if (client.Connect("127.0.0.1", peer.port) != TCP_OK) return 0;

  unsigned char request[kRequestBytes] = {};
  unsigned char reply[64];
  uint32_t replyLength = 0;
  unsigned char frame[kFrameBytes] = {};
  bool ok = true;
  auto lib = [&] {
    ok = ok &&
         client.Command(4, request, kRequestBytes, reply, sizeof reply, &replyLength) == TCP_OK;
  };
  auto rawTrip = [&] { ok = ok && RawRoundTrip(raw, frame); };

  for (int i = 0; i < kWarmup; ++i) {
    rawTrip();
    lib();
  }
  // The sides take turns call by call, so that both meet the same load.
  std::vector<double> rawTimes, libTimes;
  td::bench::TimeInTurns(kSamples, rawTrip, lib, &rawTimes, &libTimes);
  client.Close();
  td::platform::CloseSocket(raw);
  if (!ok) {
    std::fprintf(stderr, "roundtrip: a round trip failed\n");
    return 0;
  }
  double r = Median(rawTimes), l = Median(libTimes);
  std::fprintf(stderr, "roundtrip: raw %.1f us, library %.1f us (median of %d)\n", r * 1e6, l * 1e6,
               kSamples);
  return l / r;
}

}  // namespace

int main() {
  td::platform::SocketStartup();
  const CrcRatios crc = CrcRatio();
  std::printf("crc32_vs_zlib: %.2f\n", crc.zlib);
  std::printf("crc32_vs_isal: %.2f\n", crc.isal);
  std::printf("roundtrip_vs_raw: %.2f\n", RoundTripRatio());
  td::platform::SocketCleanup();
  return 0;
}

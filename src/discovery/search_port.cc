#include "discovery/search_port.h"

#include <atomic>
#include <chrono>

namespace td {

namespace {

// splitmix64's increment (the golden ratio in 64 bits).
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The generator's state, seeded once from the clocks; every draw moves it on
// atomically, so concurrent draws never repeat each other.
std::atomic<uint64_t>& State() {
  static std::atomic<uint64_t> state{
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) << 1)};
  return state;
}

uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

uint16_t RandomSearchPort() {
  const uint64_t v = Mix(State().fetch_add(kGolden) + kGolden);
  return static_cast<uint16_t>(kSearchFirstPort + v % kSearchPortCount);
}

bool BindSearchListener(platform::SocketHandle listener, uint16_t port, uint16_t* bound) {
  if (port < kSearchFirstPort || port >= kSearchFirstPort + kSearchPortCount)
    port = kSearchFirstPort;
  for (int i = 0; i < kSearchPortCount; ++i) {
    const uint16_t p =
        static_cast<uint16_t>(kSearchFirstPort + (port - kSearchFirstPort + i) % kSearchPortCount);
    if (platform::Bind(listener, 0, p) == 0) {
      *bound = p;
      return true;
    }
    const int error = platform::LastSocketError();
    // "Address already in use", and "access denied", which Windows gives for
    // a port inside a range the system keeps for itself: both mean "this
    // port, not the search", so the next port is tried.
    if (error != platform::kWsaeAddrInUse && error != platform::kWsaeAccess) return false;
  }
  return false;
}

}  // namespace td

// The clock the tests time their calls with.
#pragma once

#include <chrono>

namespace td::test {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since `since`.
inline long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace td::test

// The progress bar of a running transfer: one line for a terminal, redrawn in
// place, and the throttle that keeps redraws to a few a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tdctl {

// What the bar shows at one moment.
struct ProgressSample {
  uint64_t done = 0;
  uint64_t total = 0;
  double elapsedSeconds = 0;  // since the transfer started
};

// "12.0 KiB", "999 B", "4.0 GiB": powers of 1024, one decimal above bytes.
std::string SizeText(uint64_t bytes);

// The line for `sample`, at most `columns` - 1 characters (a line as wide as
// the terminal would wrap on some): a bar, bytes done of total, percent,
// rate and time left while there is room, dropping the bar first, then the
// time left, the rate and the byte counts; the percent alone, or nothing
// when even that does not fit. The rate is
// the average since the start, unknown (shown as "--") until some bytes have
// moved for a noticeable time. 0 of 0 is complete.
std::string ProgressLine(const ProgressSample& sample, int columns);

// Allows a redraw at most once per interval; the first one at once.
class CRedrawThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CRedrawThrottle(std::chrono::milliseconds interval) : interval_(interval) {}
  // Whether a redraw at `now` is allowed; if so, it counts as done.
  bool Due(Clock::time_point now);

 private:
  std::chrono::milliseconds interval_;
  bool drawn_ = false;
  Clock::time_point last_;
};

}  // namespace tdctl

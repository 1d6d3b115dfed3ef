#include "tools/tdctl/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tdctl {

namespace {

// Before this much time an average rate says more about the set-up than the
// transfer; the bar shows "--" for rate and time left until then.
constexpr double kMinRateSeconds = 0.25;
// Below this a bar shows too little to be worth its columns.
constexpr int kMinBarCells = 10;
// A bar wider than this only takes room from the numbers' line.
constexpr int kMaxBarCells = 40;
// Beyond 99 hours the exact time left means nothing.
constexpr double kMaxShownSeconds = 99.0 * 3600 + 59 * 60 + 59;

int Percent(uint64_t done, uint64_t total) {
  if (done >= total) return 100;
  const int p =
      static_cast<int>(std::floor(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
  // 100% only when complete, however close a huge transfer gets.
  return p > 99 ? 99 : p;
}

double Rate(const ProgressSample& s) {
  if (s.done == 0 || s.elapsedSeconds < kMinRateSeconds) return -1;
  return static_cast<double>(s.done) / s.elapsedSeconds;
}

std::string DurationText(double seconds) {
  if (seconds > kMaxShownSeconds) return ">99h";
  const auto whole = static_cast<long long>(std::ceil(seconds));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    return text;
  }
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // 1023.96 KiB would print as "1024.0 KiB": move on while rounding reaches 1024.
  while (value >= 1023.95 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024;
    ++unit;
  }
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ProgressLine(const ProgressSample& s, int columns) {
  const int room = columns > 1 ? columns - 1 : 0;
  const int percent = Percent(s.done, s.total);
  char percentText[16];
  std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
  const std::string counts = SizeText(s.done) + " / " + SizeText(s.total);
  const double rate = Rate(s);
  const std::string rateText = rate < 0 ? "-- B/s" : SizeText(static_cast<uint64_t>(rate)) + "/s";
  std::string left;
  if (s.done >= s.total)
    left = "0:00 left";
  else
    left = (rate <= 0 ? std::string("--:--")
                      : DurationText(static_cast<double>(s.total - s.done) / rate)) +
           " left";

  // The widest form that fits, dropping parts from the least needed.
  const std::string forms[] = {
      counts + "  " + percentText + "  " + rateText + "  " + left,
      counts + "  " + percentText + "  " + rateText,
      counts + "  " + percentText,
      std::to_string(percent) + "%",
  };
  std::string line;
  for (const std::string& form : forms) {
    if (static_cast<int>(form.size()) <= room) {
      line = form;
      break;
    }
  }
  if (line.empty()) return line;  // not even the percent fits
  if (line != forms[0]) return line;

  const int cells = std::min(kMaxBarCells, room - static_cast<int>(line.size()) - 3);
  if (cells < kMinBarCells) return line;
  const int filled = static_cast<int>(static_cast<int64_t>(cells) * percent / 100);
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(cells - filled), '-') + "] " + line;
}

bool CRedrawThrottle::Due(Clock::time_point now) {
  if (drawn_ && now - last_ < interval_) return false;
  drawn_ = true;
  last_ = now;
  return true;
}

}  // namespace tdctl

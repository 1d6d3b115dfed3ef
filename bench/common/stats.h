// The statistics every benchmark takes of its samples.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace td::bench {

using Clock = std::chrono::steady_clock;

// Seconds from `a` to `b`.
inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Times `first` and `second` taking turns, `samples` times each, so that
// both meet the same load on a shared machine; appends each one's seconds.
template <class First, class Second>
void TimeInTurns(int samples, First&& first, Second&& second, std::vector<double>* firstTimes,
                 std::vector<double>* secondTimes) {
  firstTimes->reserve(firstTimes->size() + static_cast<size_t>(samples));
  secondTimes->reserve(secondTimes->size() + static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const Clock::time_point t0 = Clock::now();
    first();
    const Clock::time_point t1 = Clock::now();
    second();
    const Clock::time_point t2 = Clock::now();
    firstTimes->push_back(Seconds(t0, t1));
    secondTimes->push_back(Seconds(t1, t2));
  }
}

// The middle value (of an even count, the upper of the two middle ones);
// `v` must not be empty.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The value at fraction `q` (0 to 1) of the sorted samples, 1 being the
// largest; -1 when there are none.
inline double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace td::bench

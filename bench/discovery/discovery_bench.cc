// Prints one "name: figure" line:
//   discovery_first_attempt_ms  the median time of a search, from the call to
//                               the found address, with one host answering
//                               on the test LAN (lower is better); the
//                               search must end in its first attempt, when
//                               the host connects, not after the attempt's
//                               1,001 ms wait.
// Runs inside tests/discovery/test-lan (TD_LAN_HOSTS names the host).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "discovery/search.h"

namespace {

using Clock = std::chrono::steady_clock;

// Searches timed; the median counts.
constexpr int kSearches = 25;
// The host's serial number as test-lan gives it.
constexpr char kSerial[] = "SERIAL-1";

}  // namespace

int main() {
  if (!std::getenv("TD_LAN_HOSTS")) {
    std::fprintf(stderr, "discovery: run inside tests/discovery/test-lan\n");
    return 1;
  }
  td::CTCPFunctionClient client;
  std::vector<double> ms;
  for (int i = 0; i < kSearches; ++i) {
    char address[16] = {};
    char answer[td::kSearchAnswerSize] = {};
    td::platform::QuestionBoxHandle box = nullptr;
    const auto start = Clock::now();
    const td::Status status = td::SearchLan(client, address, kSerial, answer, &box);
    const auto end = Clock::now();
    td::platform::CloseQuestionBox(box);
    if (status != TCP_OK) {
      std::fprintf(stderr, "discovery: search %d ended with status 0x%x\n", i, status);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::fprintf(
      stderr, "discovery: %d searches found %s: fastest %.2f ms, median %.2f ms, slowest %.2f ms\n",
      kSearches, kSerial, ms.front(), ms[ms.size() / 2], ms.back());
  std::printf("discovery_first_attempt_ms: %.2f\n", ms[ms.size() / 2]);
  return 0;
}

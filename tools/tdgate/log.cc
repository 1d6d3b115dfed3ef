#include "tools/tdgate/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tdgate {

namespace {

std::atomic<int> threshold{static_cast<int>(Priority::kInfo)};
std::mutex writing;

}  // namespace

void SetLogLevel(const std::string& level) {
  Priority p = Priority::kInfo;
  if (level == "debug") p = Priority::kDebug;
  if (level == "warning") p = Priority::kWarning;
  if (level == "error") p = Priority::kError;
  threshold = static_cast<int>(p);
}

void Log(Priority priority, const std::string& line) {
  const int p = static_cast<int>(priority);
  if (p > threshold) return;
  std::lock_guard<std::mutex> hold(writing);
  std::fprintf(stderr, "<%d>%s\n", p, line.c_str());
  std::fflush(stderr);
}

}  // namespace tdgate

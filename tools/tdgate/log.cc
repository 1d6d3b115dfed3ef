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
  // Lines quote what came from outside (a write request's payload): a
  // control character there would break the line, or forge one of its own.
  std::string text = line;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::lock_guard<std::mutex> hold(writing);
  std::fprintf(stderr, "<%d>%s\n", p, text.c_str());
  std::fflush(stderr);
}

}  // namespace tdgate

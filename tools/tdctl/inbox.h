// Alarms as a registered receiver function gets them on the library's alarm
// thread, queued for the thread that prints them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "tdapi/tdapi.h"

namespace tdctl {

struct Alarm {
  int32_t kind = 1;  // receivers are told of alarms (kind 1) only
  int32_t wparam = 0;
  int32_t lparam = 0;
  std::chrono::system_clock::time_point time;
};

// The time as UTC ISO 8601 with milliseconds: 2026-12-22T19:26:44.123Z.
std::string TimeText(std::chrono::system_clock::time_point time);

class CAlarmInbox {
 public:
  // The receiver function to register (kind of ordinal 39), with data() as its data.
  static void TDAPI_CALL Receive(intptr_t data, int32_t wparam, int32_t lparam);
  intptr_t data() { return reinterpret_cast<intptr_t>(this); }

  // The next alarm, waiting at most `wait`; false when none came.
  bool Next(std::chrono::milliseconds wait, Alarm* alarm);

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<Alarm> alarms_;
};

}  // namespace tdctl

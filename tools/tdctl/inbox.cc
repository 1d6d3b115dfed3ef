/*
 * Carries alarms from the thread that calls Receive to the thread that calls Next, oldest first,
 * through a queue that both touch only under lock_.
 */
#include "tools/tdctl/inbox.h"

#include <cstdio>
#include <ctime>

namespace tdctl {

std::string TimeText(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  if (const std::tm* t = std::gmtime(&seconds)) utc = *t;
  char text[96];  // room for any value the fields can hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

// `data` is the inbox's own address, so the inbox must outlive its registration.
void TDAPI_CALL CAlarmInbox::Receive(intptr_t data, int32_t wparam, int32_t lparam) {
  auto* inbox = reinterpret_cast<CAlarmInbox*>(data);
  Alarm alarm;
  alarm.wparam = wparam;
  alarm.lparam = lparam;
  // Stamped before the lock is taken, so a wait for it does not shift the time.
  alarm.time = std::chrono::system_clock::now();
  {
    std::lock_guard<std::mutex> hold(inbox->lock_);
    inbox->alarms_.push_back(alarm);
  }
  inbox->arrived_.notify_one();
}

bool CAlarmInbox::Next(std::chrono::milliseconds wait, Alarm* alarm) {
  std::unique_lock<std::mutex> hold(lock_);
  // The test runs before sleeping and at each wake, so an alarm already queued returns at once and
  // a stray wake does not end the wait.
  if (!arrived_.wait_for(hold, wait, [this] { return !alarms_.empty(); })) return false;
  *alarm = alarms_.front();
  alarms_.pop_front();
  return true;
}

}  // namespace tdctl

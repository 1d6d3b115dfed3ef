#include <chrono>
#include <string>

#include "tdapi/tdapi.h"
#include "tools/tdctl/inbox.h"
#include "tools/tdctl/interrupt.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"
#include "transport/server.h"

namespace tdctl {

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait looks at Ctrl-C and the time limit.
constexpr std::chrono::milliseconds kPollInterval{100};
// How often a probe asks whether the host is still there: the library says
// nothing when the host goes, it only listens for the next alarm connection.
constexpr std::chrono::seconds kHostCheckInterval{2};

void PrintAlarm(const Options& o, const Alarm& alarm) {
  if (o.json) {
    PrintJson(JsonOutcome(o, true, TD_S_OK)
                  .Text("event", "alarm")
                  .Number("kind", alarm.kind)
                  .Number("wparam", alarm.wparam)
                  .Number("lparam", alarm.lparam)
                  .Text("time", TimeText(alarm.time)));
  } else {
    PrintLine("alarm kind " + std::to_string(alarm.kind) + " wparam " +
              std::to_string(alarm.wparam) + " lparam " + std::to_string(alarm.lparam) + " at " +
              TimeText(alarm.time));
  }
}

// Whether the library will be able to listen for the host's alarms: the
// library's own listen on the alarm port, tried and given up again. When it
// fails the library would only show a message and carry on deaf.
bool AlarmPortFree(std::string* why) {
  td::CTCPFunctionServer server;
  const td::Status s = server.Listen(kAlarmPort);
  server.Close();
  if (s == TCP_OK) return true;
  *why = "cannot listen for alarms on port " + std::to_string(kAlarmPort) + " (" + StatusPhrase(s) +
         "); another program, another tdctl alarms say, may be listening there";
  return false;
}

// "the host 10.0.0.5:5566 went away (refused)".
std::string HostGoneWords(const std::string& host, int32_t probeTimeoutMs, uint16_t status) {
  const std::string where = "the host " + host + ":" + std::to_string(kHostPort);
  if (status == TCP_RECV_TIMEOUT || status == TCP_WAIT_TIMEOUT)
    return where + " no longer answers (no answer within " + std::to_string(probeTimeoutMs) +
           " ms, " + StatusName(status) + ")";
  return where + " went away (" + StatusPhrase(status) + ")";
}

// Why the listening ended.
enum class End { kCount, kSeconds, kInterrupted, kHostGone };

const char* EndName(End end) {
  switch (end) {
    case End::kCount:
      return "count";
    case End::kSeconds:
      return "seconds";
    case End::kInterrupted:
      return "interrupted";
    case End::kHostGone:
      return "host gone";
  }
  return "";
}

}  // namespace

int RunAlarms(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "alarms takes no arguments (see tdctl help alarms)");
  std::string error;
  if (!AlarmPortFree(&error)) return Refuse(o, kExitFailed, error);
  CRemoteSession session;
  Trouble trouble;
  if (!session.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);

  // Outlives the registration: removed below before the inbox goes.
  static CAlarmInbox inbox;
  int32_t index = 0;
  const int32_t registered =
      Api39(reinterpret_cast<intptr_t>(&CAlarmInbox::Receive), inbox.data(), &index);
  if (registered != TD_S_OK) {
    trouble.reason = "registering the alarm receiver (Api39) returned " + ResultWords(registered);
    trouble.result = registered;
    return Refuse(o, trouble);
  }
  // Ctrl-C ends the wait from the first line on: a script may interrupt as
  // soon as it has read it.
  CInterruptWatch watch;
  // The first line says the receiver is in place, so that a script knows
  // from when on alarms are heard.
  if (o.json)
    PrintJson(JsonOutcome(o, true, TD_S_OK)
                  .Text("event", "listening")
                  .Text("host", o.host)
                  .Number("receiver", index));
  else
    PrintLine("listening for alarms from " + o.host + " (receiver " + std::to_string(index) +
              "); Ctrl-C ends");

  const Clock::time_point start = Clock::now();
  const auto limit = std::chrono::seconds(o.seconds);
  const int32_t probeTimeoutMs = o.timeoutMs > 0 ? o.timeoutMs : kDefaultTimeoutMs;
  Clock::time_point nextCheck = start + kHostCheckInterval;
  int64_t received = 0;
  End end = End::kCount;
  Trouble gone;
  for (;;) {
    if (watch.interrupted()) {
      end = End::kInterrupted;
      break;
    }
    if (o.count != 0 && received >= o.count) {
      end = End::kCount;
      break;
    }
    const Clock::time_point now = Clock::now();
    if (o.seconds != 0 && now - start >= limit) {
      end = End::kSeconds;
      break;
    }
    if (now >= nextCheck) {
      const ProbeAnswer probe = Probe(o.host, probeTimeoutMs);
      if (probe.result != TD_S_OK) {
        gone = NoHostTrouble(o.host, probeTimeoutMs, probe.status);
        gone.reason = HostGoneWords(o.host, probeTimeoutMs, probe.status);
        end = End::kHostGone;
        break;
      }
      nextCheck = Clock::now() + kHostCheckInterval;
    }
    Alarm alarm;
    if (inbox.Next(kPollInterval, &alarm)) {
      PrintAlarm(o, alarm);
      ++received;
    }
  }
  Api40(index);
  // Alarms that came before the end was seen are still told.
  Alarm alarm;
  while ((o.count == 0 || received < o.count) && inbox.Next(std::chrono::milliseconds(0), &alarm)) {
    PrintAlarm(o, alarm);
    ++received;
  }
  // Ctrl-C ends the listening as tdctl says it ends: with 130, not failed.
  const bool ok = end == End::kCount || end == End::kSeconds;
  if (end == End::kInterrupted) EndInterruptedLine();
  if (o.json) {
    CJsonObject closing = JsonOutcome(o, ok, end == End::kHostGone ? gone.result : TD_S_OK);
    closing.Text("event", "end").Text("end", EndName(end)).Number("received", received);
    if (end == End::kHostGone) closing.Text("error", gone.reason);
    if (end == End::kInterrupted) closing.Text("error", "interrupted");
    PrintJson(closing);
  } else {
    PrintLine(std::to_string(received) + (received == 1 ? " alarm" : " alarms") + " received");
  }
  if (end == End::kInterrupted) return kExitInterrupt;
  if (ok) return kExitOk;
  PrintReason(gone.reason);
  return gone.exitCode;
}

}  // namespace tdctl

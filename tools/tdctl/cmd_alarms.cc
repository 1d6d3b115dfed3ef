#include <chrono>

#include "tdapi/tdapi.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/inbox.h"
#include "tools/tdctl/interrupt.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// How often the wait looks at Ctrl-C and the time limit.
constexpr std::chrono::milliseconds kPollInterval{100};

void PrintAlarm(const Options& o, const Alarm& alarm) {
  if (o.json) {
    PrintJson(CJsonObject()
                  .Text("command", "alarms")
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

}  // namespace

int RunAlarms(const Options& o) {
  int exitCode = kExitOk;
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "alarms takes no arguments (see tdctl help alarms)");
  if (!HostIsUsable(o, &exitCode)) return exitCode;
  CRemoteSession session;
  std::string error;
  if (!session.Open(o.host, o.timeoutMs, &error)) return Refuse(o, kExitFailed, error);

  // Outlives the registration: removed below before the inbox goes.
  static CAlarmInbox inbox;
  int32_t index = 0;
  const int32_t registered = Api39(reinterpret_cast<intptr_t>(&CAlarmInbox::Receive), inbox.data(), &index);
  if (registered != TD_S_OK)
    return Refuse(o, kExitFailed, "registering the alarm receiver (Api39) returned " +
                                      ResultWords(registered));
  // The first line says the receiver is in place, so that a script knows
  // from when on alarms are heard.
  if (o.json)
    PrintJson(CJsonObject().Text("command", "alarms").Flag("ok", true).Flag("listening", true)
                  .Text("host", o.host).Number("receiver", index));
  else
    PrintLine("listening for alarms from " + o.host + " (receiver " + std::to_string(index) +
              "); Ctrl-C ends");

  CInterruptWatch watch;
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::seconds(o.seconds);
  int64_t received = 0;
  while (!watch.interrupted() && (o.count == 0 || received < o.count) &&
         (o.seconds == 0 || std::chrono::steady_clock::now() - start < limit)) {
    Alarm alarm;
    if (!inbox.Next(kPollInterval, &alarm)) continue;
    PrintAlarm(o, alarm);
    ++received;
  }
  Api40(index);
  if (!o.json)
    PrintLine(std::to_string(received) + (received == 1 ? " alarm" : " alarms") + " received");
  return kExitOk;
}

}  // namespace tdctl

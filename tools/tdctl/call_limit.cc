#include "tools/tdctl/call_limit.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "platform/thread.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/interrupt.h"
#include "tools/tdctl/options.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/text.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

using Clock = std::chrono::steady_clock;

// Longer than any step text of the library ("DoCmd:RecvCmd:Recv PacketStart").
constexpr size_t kStepLimit = 128;
// Distinct failures kept per call: more says nothing new to a reader.
constexpr size_t kFailuresKept = 8;
// Pause after a failed reconnect while time is left: a host that is gone
// refuses at once, and reconnecting without pause would spin a core.
constexpr std::chrono::milliseconds kReconnectPause{50};
// The step text of a failed reconnect ends with this.
constexpr char kReconnectStep[] = "Open";

struct LimitState {
  std::mutex lock;
  int32_t sessionTimeoutMs = 0;  // for failures outside a CCallLimit
  int32_t timeoutMs = 0;         // of the time running now; 0: no limit
  bool running = false;          // a deadline is in force
  Clock::time_point deadline;
  CallTrouble trouble;
};

LimitState& State() {
  static LimitState state;
  return state;
}

bool EndsWith(const std::string& text, const char* tail) {
  const std::string t(tail);
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

bool IsReconnect(const TransportFailure& f) { return EndsWith(f.step, kReconnectStep); }

// A time-out of one of the library's waits: the wait took the whole limit,
// which is no more than what was left of the call's time.
bool IsTimeOut(uint16_t status) { return status == TCP_RECV_TIMEOUT || status == TCP_WAIT_TIMEOUT; }

void Remember(CallTrouble* trouble, TransportFailure failure) {
  trouble->lastStatus = failure.status;
  for (const TransportFailure& f : trouble->failures)
    if (f.status == failure.status && IsReconnect(f) == IsReconnect(failure)) return;
  if (trouble->failures.size() < kFailuresKept) trouble->failures.push_back(std::move(failure));
}

void TDAPI_CALL OnRetrying(void* /*client*/, uint32_t status, const TDCHAR* text,
                           int32_t* abortFlag) {
  TransportFailure failure;
  failure.status = static_cast<uint16_t>(status);
  if (text) failure.step = TerminatedToUtf8(text, kStepLimit);
  const bool reconnect = IsReconnect(failure);
  Clock::duration pause{0};
  {
    LimitState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    const Clock::time_point now = Clock::now();
    if (!s.running) {  // a failure outside a timed call: its time starts now
      s.timeoutMs = s.sessionTimeoutMs;
      s.deadline = now + std::chrono::milliseconds(s.timeoutMs);
      s.running = true;
      s.trouble = CallTrouble();
    }
    const uint16_t code = failure.status;
    Remember(&s.trouble, std::move(failure));
    // Ctrl-C ends a call that keeps failing, whatever time it has left.
    if (InterruptNoted() || (s.timeoutMs > 0 && (now >= s.deadline || IsTimeOut(code)))) {
      s.trouble.stopped = true;
      if (abortFlag) *abortFlag = 1;
      return;
    }
    if (reconnect)
      pause = s.timeoutMs > 0 ? std::min<Clock::duration>(kReconnectPause, s.deadline - now)
                              : Clock::duration(kReconnectPause);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(pause).count();
  if (ms > 0) td::platform::SleepMs(static_cast<uint32_t>(ms));
}

std::string Where(const std::string& host) { return host + ":" + std::to_string(kHostPort); }

std::string Within(int32_t timeoutMs) {
  return timeoutMs > 0 ? " within " + std::to_string(timeoutMs) + " ms" : "";
}

std::string StepWords(const std::string& step) {
  if (EndsWith(step, "Send Data")) return "sending the request";
  if (EndsWith(step, "Recv PacketStart")) return "waiting for the reply";
  if (EndsWith(step, "Recv Data")) return "reading the reply";
  if (EndsWith(step, "Recv PacketEnd")) return "reading the reply's end";
  return step.empty() ? "a step of the call" : step;
}

std::string FailureWords(const std::string& host, int32_t timeoutMs, const TransportFailure& f) {
  const std::string name = StatusName(f.status);
  if (IsReconnect(f))
    return "no new connection to " + Where(host) + Within(timeoutMs) + " (" +
           StatusPhrase(f.status) + ")";
  switch (f.status) {
    case TCP_RECV_TIMEOUT:
      return "no reply from " + Where(host) + Within(timeoutMs) + " (" + name + ")";
    case TCP_PEER_CLOSED:
      return "the host closed the connection (" + name + ")";
    case TCP_RESET:
      return "the host reset the connection (" + name + ")";
    case TCP_BAD_CRC:
      return "a reply arrived damaged: its CRC does not match (" + name + ")";
    case TCP_TOO_LARGE:
      return "the reply was larger than the library's 1 MiB reply buffer (" + name + ")";
    default:
      return StepWords(f.step) + " failed (" + StatusPhrase(f.status) + ")";
  }
}

}  // namespace

void InstallRetryLimit(int32_t timeoutMs) {
  {
    LimitState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.sessionTimeoutMs = timeoutMs;
  }
  SetRetryingCallback(&OnRetrying);
}

void InstallRetryLimitOn(void* link) { Api1411(link, &OnRetrying); }

CCallLimit::CCallLimit(std::string host, int32_t timeoutMs)
    : host_(std::move(host)), timeoutMs_(timeoutMs) {
  LimitState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.timeoutMs = timeoutMs;
  s.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  s.running = true;
  s.trouble = CallTrouble();
}

CCallLimit::~CCallLimit() {
  LimitState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.running = false;
}

CallTrouble CCallLimit::Trouble() const {
  LimitState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.trouble;
}

std::string CCallLimit::Words() const { return TroubleWords(host_, timeoutMs_, Trouble()); }

int LostCallExit(const CallTrouble& trouble) {
  switch (trouble.lastStatus) {
    case TCP_RECV_TIMEOUT:
    case TCP_WAIT_TIMEOUT:
      return kExitTimedOut;
    case TCP_REFUSED:
    case TCP_NET_UNREACHABLE:
    case TCP_HOST_UNREACHABLE:
      return kExitNoHost;
    default:
      return kExitFailed;
  }
}

std::string TroubleWords(const std::string& host, int32_t timeoutMs, const CallTrouble& trouble) {
  std::string words;
  for (const TransportFailure& f : trouble.failures)
    words += (words.empty() ? "" : ", then ") + FailureWords(host, timeoutMs, f);
  return words;
}

}  // namespace tdctl

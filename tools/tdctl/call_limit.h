// The time limit of one remote call. The library retries a failed call
// without limit until the application's retrying function asks it to stop;
// tdctl's function stops it once the call's time is up and keeps what it was
// told, so that the failure can be said in words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tdctl {

// One failure the library reported: its transport status and the step, e.g.
// "DoCmd:RecvCmd:Recv PacketStart".
struct TransportFailure {
  uint16_t status = 0;
  std::string step;
};

// What the retrying function heard during one call.
struct CallTrouble {
  std::vector<TransportFailure> failures;  // distinct statuses, in the order first heard
  uint16_t lastStatus = 0;
  bool stopped = false;  // the function asked the library to stop
  bool empty() const { return failures.empty(); }
};

// Registers the retrying function library-wide (SetRetryingCallback); the
// library then reports the failures of its own connection to it. Failures
// outside any CCallLimit get `timeoutMs` from their first failure on.
void InstallRetryLimit(int32_t timeoutMs);
// The same on the connection handle `link` (the handle twin).
void InstallRetryLimitOn(void* link);

// One remote call's time, from construction on: a failure heard once
// `timeoutMs` (0: no limit) have passed, or a time-out of the library's own
// wait, stops the call. One at a time.
class CCallLimit {
 public:
  CCallLimit(std::string host, int32_t timeoutMs);
  ~CCallLimit();
  CCallLimit(const CCallLimit&) = delete;
  CCallLimit& operator=(const CCallLimit&) = delete;

  // What was heard since construction.
  CallTrouble Trouble() const;
  // The failure in words, "" when nothing was heard: "no reply from
  // 127.0.0.1:5566 within 3000 ms (TCP_RECV_TIMEOUT)".
  std::string Words() const;

 private:
  std::string host_;
  int32_t timeoutMs_;
};

// The exit status of a call that `trouble` ended: kExitTimedOut after a
// time-out, kExitNoHost when the host refused or could not be reached,
// else kExitFailed.
int LostCallExit(const CallTrouble& trouble);

// The words of `trouble` for a call to `host` limited to `timeoutMs`.
std::string TroubleWords(const std::string& host, int32_t timeoutMs, const CallTrouble& trouble);

}  // namespace tdctl

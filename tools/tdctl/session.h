// The library in remote mode on one host for the length of a command, and
// the probe that says why a host could not be reached.
#pragma once

#include <cstdint>
#include <string>

#include "tools/tdctl/report.h"
#include "tools/tdctl/text.h"

namespace tdctl {

// The controller host's command port, for messages.
constexpr int kHostPort = 5566;
// The port on this machine where the library listens for the host's alarm
// connection.
constexpr int kAlarmPort = 5568;

struct ProbeAnswer {
  int32_t result = 0;
  uint16_t status = 0;
  uint32_t param = 0;
};

// ProbeHost on `host` with `timeoutMs`.
ProbeAnswer Probe(const std::string& host, int32_t timeoutMs);

// "refused, TCP_REFUSED"; an unknown code as StatusWords says it.
std::string StatusPhrase(uint16_t status);

// Why a probe of `host` (with `timeoutMs`) ending in `status` means there is
// no controller host to talk to, with the exit status that says so: "host
// 10.0.0.5:5566 refused the connection" (kExitNoHost), "no answer from
// 10.0.0.5:5566 within 2000 ms" (kExitTimedOut), "10.0.0.5:5566 answers, but
// not as a controller host" (kExitNoHost).
Trouble NoHostTrouble(const std::string& host, int32_t timeoutMs, uint16_t status);

// "no answer from 10.0.0.5:5566 within 2000 ms", exit status kExitTimedOut.
Trouble NoAnswerTrouble(const std::string& host, int32_t timeoutMs);

// The UTF-16 form of a host address (ASCII).
tdtext WideHost(const std::string& host);

// A connection handle of a command's own (OpenLink), closed by Close or at
// the end of its scope.
class CLinkHandle {
 public:
  CLinkHandle() = default;
  ~CLinkHandle() { Close(); }
  CLinkHandle(const CLinkHandle&) = delete;
  CLinkHandle& operator=(const CLinkHandle&) = delete;

  // OpenLink on `host`; false with the reason, learnt from a probe when the
  // host cannot be reached.
  bool Open(const std::string& host, int32_t timeoutMs, Trouble* trouble);
  // CloseLink once (E_FAIL, ignored, when a call closed the handle itself).
  void Close();
  void* get() const { return link_; }
  intptr_t word() const { return reinterpret_cast<intptr_t>(link_); }

 private:
  void* link_ = nullptr;
};

class CRemoteSession {
 public:
  CRemoteSession() = default;
  ~CRemoteSession();
  CRemoteSession(const CRemoteSession&) = delete;
  CRemoteSession& operator=(const CRemoteSession&) = delete;

  // InitRemote on `host`; false with the reason when it failed: the host
  // cannot be reached (learnt from a probe), or the library found no usable
  // user-extension library (learnt by looking where it looks). A failed
  // InitRemote can leave the command connection and the alarm listener
  // open; UninitRemote closes them before this returns.
  bool Open(const std::string& host, int32_t timeoutMs, Trouble* trouble);
  // UninitRemote once; its result (1 when a connection was closed), or 0
  // when the session was not open.
  int32_t Close();
  bool open() const { return open_; }

 private:
  bool open_ = false;
};

}  // namespace tdctl

// The library as the host service commands need it: remote on --host, or
// with --local on this machine (initialised locally only for the services
// that need it).
#pragma once

#include <string>

#include "tools/tdctl/options.h"
#include "tools/tdctl/session.h"

namespace tdctl {

class CServiceSession {
 public:
  CServiceSession() = default;
  ~CServiceSession();
  CServiceSession(const CServiceSession&) = delete;
  CServiceSession& operator=(const CServiceSession&) = delete;

  // InitRemote on the host (which must be a dotted address), or with --local
  // InitLocal when `localInit`; false when the command cannot go on, after
  // its reason was reported, with the exit status in *exitCode.
  bool Open(const Options& options, bool localInit, int* exitCode);

 private:
  CRemoteSession remote_;
  bool local_ = false;
};

}  // namespace tdctl

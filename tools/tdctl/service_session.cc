#include "tools/tdctl/service_session.h"

#include <cstdio>

#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/words.h"

namespace tdctl {

CServiceSession::~CServiceSession() {
  if (local_) ReleaseLibrary();
}

bool CServiceSession::Open(const Options& o, bool localInit, int* exitCode) {
  std::string error;
  if (!o.local) {
    if (remote_.Open(o.host, o.timeoutMs, &error)) return true;
    *exitCode = Refuse(o, kExitFailed, error);
    return false;
  }
  if (!localInit) return true;
  // The count is raised even when the initialisation fails.
  local_ = true;
  if (InitLocal() == TD_S_OK) return true;
  *exitCode = Refuse(o, kExitFailed,
                     "the library cannot be initialised on this machine (no controller component)");
  return false;
}

}  // namespace tdctl

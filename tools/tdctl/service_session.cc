#include "tools/tdctl/service_session.h"

#include "tdapi/tdapi.h"
#include "tools/tdctl/extension.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/words.h"

namespace tdctl {

CServiceSession::~CServiceSession() {
  if (local_) ReleaseLibrary();
}

bool CServiceSession::Open(const Options& o, bool localInit, int* exitCode) {
  Trouble trouble;
  if (!o.local) {
    if (remote_.Open(o.host, o.timeoutMs, &trouble)) return true;
    *exitCode = Refuse(o, trouble);
    return false;
  }
  if (!localInit) return true;
  const std::string variableTrouble = PrepareExtension();
  if (!variableTrouble.empty()) {
    *exitCode = Refuse(o, kExitFailed, "no InitLocal: " + variableTrouble);
    return false;
  }
  const int32_t result = InitLocal();
  // A failed InitLocal takes its count back itself; a successful one is
  // given back at the end.
  if (result == TD_S_OK) {
    local_ = true;
    return true;
  }
  // What the library holds after the failure (a controller it created) it
  // keeps until it is unloaded; no function gives it back earlier.
  const std::string why = ExtensionTrouble();
  trouble.reason = "InitLocal returned " + ResultWords(result) + ": " +
                   (why.empty() ? "no controller component on this machine" : why);
  trouble.result = result;
  *exitCode = Refuse(o, trouble);
  return false;
}

}  // namespace tdctl

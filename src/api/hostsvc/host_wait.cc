// Ordinal 66: waiting for the controller host process to end.
#include "api/core/library.h"
#include "api/core/lifecycle.h"
#include "api/core/remote_branch.h"
#include "api/core/slot_types.h"
#include "api/settings/settings_init.h"
#include "platform/named_mutex.h"
#include "platform/process_wait.h"
#include "tdapi/tdapi.h"

namespace td {

namespace {

// The mutex that the controller host process holds while it runs.
constexpr tdchar kHostMutex[] = TD_TEXT("TDHost");
// The remote form, and the controller slot that names the host's process.
constexpr int kWaitCommand = 87;
constexpr int kHostProcessSlot = 97;

Result WaitForHostExit(int32_t milliseconds) {
  LibraryState& lib = Library();
  if (lib.Remote()) return RemoteCommand<kWaitCommand>(milliseconds);
  if (!platform::NamedMutexExists(kHostMutex)) return kS_OK;  // the host is not running
  // Initialised as the settings file says; its result does not matter, and
  // its increment of the count stays.
  InitialiseFromSettings();
  if (!lib.Initialised() || !lib.controller) return kE_FAIL;
  int32_t pid = 0;
  const Result r = SlotCall<kHostProcessSlot>(lib.controller, &pid);
  if (r < 0) return r;
  Uninitialise(true);
  platform::ProcessHandle process = platform::OpenProcessForWait(static_cast<uint32_t>(pid));
  if (!process) return kS_OK;
  // A negative time is a very long one, as the system's wait takes it.
  const platform::ProcessWait wait =
      platform::WaitForProcessEnd(process, static_cast<uint32_t>(milliseconds));
  platform::CloseProcessHandle(process);
  return wait == platform::ProcessWait::kTimedOut ? kE_FAIL : kS_OK;
}

}  // namespace

}  // namespace td

extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL WaitHostExit(int32_t milliseconds) {
  return td::WaitForHostExit(milliseconds);
}

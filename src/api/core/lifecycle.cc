// The attach and detach steps, local initialisation (ordinal 402), its
// counterpart (ordinal 218) and the end of an initialisation.
#include "api/core/lifecycle.h"

#include "api/core/handle_list.h"
#include "api/core/library.h"
#include "api/core/userdll.h"
#include "connection/alarm_port.h"
#include "connection/link.h"
#include "platform/com.h"
#include "platform/thread.h"
#include "tdapi/tdapi.h"

namespace td {

namespace {

// How long the detach step waits for an alarm thread to leave its procedure
// once told to stop: a pending accept or a served connection ends at once;
// only a thread showing a message box takes longer.
constexpr int kAlarmThreadEndLimitMs = 5000;
// After the last thread reported its end: the few instructions each still
// runs in this library's code before it is gone.
constexpr uint32_t kThreadExitGraceMs = 5;
// At process exit: how long to let the system end each alarm thread.
constexpr int kThreadEndAtExitLimitMs = 1000;

// Ends the alarm threads of every connection before the library's code goes
// away: a thread still running its last instructions there would crash.
// Under FreeLibrary the loader lock is held and an ending thread needs it to
// leave, so the wait is on each thread's own flag, not on the thread.
void EndAlarmThreads() {
  bool ended = false;
  // Closed handles whose last call still runs are among them.
  Handles().ForEachLive(
      [&](CTCPClientLink& link) { ended |= link.EndAlarmThreadForUnload(kAlarmThreadEndLimitMs); });
  if (CTCPClientLink* link = BuiltGlobalLink())
    ended |= link->EndAlarmThreadForUnload(kAlarmThreadEndLimitMs);
  if (ended) platform::SleepMs(kThreadExitGraceMs);
}

}  // namespace

void AttachLibrary() {
  LibraryState& lib = Library();
  lib.initCount.store(0);
  lib.SetInitialised(false);
  lib.SetExtensionLoaded(false);
  lib.extension = nullptr;
  lib.libraryLock = new platform::CriticalSection;
}

void DetachLibrary() {
  EndAlarmThreads();
  Uninitialise(false);
  LibraryState& lib = Library();
  delete lib.libraryLock;
  lib.libraryLock = nullptr;
}

void DetachLibraryAtProcessExit() {
  MarkProcessExiting();
  LibraryState& lib = Library();
  lib.SetInitialised(false);
  // The system is ending the alarm threads; the process must not end before
  // they are gone (under Wine a thread still ending then brings it down).
  Handles().ForEachLive([](CTCPClientLink& link) {
    platform::WaitForThread(link.AlarmThread(), kThreadEndAtExitLimitMs);
  });
  if (CTCPClientLink* link = BuiltGlobalLink())
    platform::WaitForThread(link->AlarmThread(), kThreadEndAtExitLimitMs);
  AwaitAlarmPortThreads(kThreadEndAtExitLimitMs);
  Handles().AbandonAll();
}

Result CreateController(LibraryState& lib) {
  void* controller = nullptr;
  const Result r =
      platform::CreateComponent(kControllerClassId, kControllerInterfaceId, &controller);
  if (r < 0) return r;
  lib.controller = static_cast<IController*>(controller);
  return r;
}

bool EnsureExtensionLoaded(LibraryState& lib) {
  if (lib.ExtensionLoaded()) return true;
  if (ExtensionLoader().Load(&lib.extension) < 0) return false;
  lib.SetExtensionLoaded(true);
  return true;
}

void Uninitialise(bool releaseInterfaces) {
  LibraryState& lib = Library();
  CloseAllHandles();
  if (lib.ExtensionLoaded()) {
    lib.SetExtensionLoaded(false);
    lib.extension = nullptr;  // dropped, never released: IUserDll has no IUnknown part
    lib.extensionGeneration.fetch_add(1, std::memory_order_release);  // its objects die with it
    ExtensionLoader().Unload();
  }
  if (!lib.Initialised()) return;
  lib.SetInitialised(false);
  if (lib.Remote()) {
    if (CTCPClientLink* link = BuiltGlobalLink()) link->Disconnect();  // remoteMode stays
    return;
  }
  if (releaseInterfaces) {
    ReleaseSubObjects();
    ReleaseController();
    return;
  }
  for (IControllerObject*& object : lib.subObjects) object = nullptr;
  lib.controller = nullptr;
}

}  // namespace td

using td::Library;
using td::LibraryState;

// Only the call that raises the count to 1 does the work; the others report
// whether the library is fully initialised.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL InitLocal(void) {
  LibraryState& lib = Library();
  if (lib.RaiseCount() != 1) {
    return (lib.Initialised() && lib.ExtensionLoaded()) ? td::kS_OK : td::kE_FAIL;
  }
  if (!lib.Initialised()) {
    if (td::CreateController(lib) < 0) {
      lib.LowerCount();
      return td::kE_FAIL;
    }
    lib.SetRemote(false);
    lib.SetInitialised(true);
  }
  // A failed load takes back the increment but keeps the controller: the
  // next call that raises the count to 1 only retries the extension.
  if (!td::EnsureExtensionLoaded(lib)) {
    lib.LowerCount();
    return td::kE_FAIL;
  }
  return td::kS_OK;
}

// Returns the new count; releases nothing.
extern "C" TDAPI_EXPORT int32_t TDAPI_CALL ReleaseLibrary(void) { return Library().LowerCount(); }

// The library's static members, in load order, and the attach and detach
// steps. They live in this one file so that their order of construction is
// the order written here and their teardown its reverse.
#include "api/core/library.h"

#include <atomic>
#include <mutex>
#include <new>

#include "api/core/handle_list.h"
#include "api/core/userdll.h"
#include "connection/link.h"
#include "platform/thread.h"

namespace td {

namespace {

// At teardown the library releases the controller's sub-objects and the
// controller itself if something still holds them (Uninitialise normally
// cleared them already).
class SubObjectsTeardown {
 public:
  constexpr SubObjectsTeardown() = default;
  ~SubObjectsTeardown();
};
class ControllerTeardown {
 public:
  constexpr ControllerTeardown() = default;
  ~ControllerTeardown();
};

// globalLink's place in the load order: static storage for the connection
// object, which is built there when the library first needs it (an
// initialisation or a retry function) and destroyed in this place of the
// teardown. Building it has no effect outside the object, and a library that
// never goes remote then never creates (or tears down) any endpoint.
class GlobalLinkSlot {
 public:
  GlobalLinkSlot() = default;
  ~GlobalLinkSlot() {
    if (CTCPClientLink* link = built_.load()) link->~CTCPClientLink();
  }
  GlobalLinkSlot(const GlobalLinkSlot&) = delete;
  GlobalLinkSlot& operator=(const GlobalLinkSlot&) = delete;

  // The object, built on the first call from any thread.
  CTCPClientLink& Get() {
    std::call_once(once_, [this] { built_.store(new (storage_) CTCPClientLink); });
    return *built_.load();
  }
  // The object when it was built, else null.
  CTCPClientLink* Built() const { return built_.load(); }

 private:
  alignas(CTCPClientLink) unsigned char storage_[sizeof(CTCPClientLink)];
  std::atomic<CTCPClientLink*> built_{nullptr};
  std::once_flag once_;
};

// ---- Static members, built in this order and torn down in reverse. ----
// The flags, controller and subObjects (all zero until the attach step).
TD_LIBRARY_STATIC LibraryState gLibrary;
TD_LIBRARY_STATIC ControllerTeardown gControllerTeardown;
TD_LIBRARY_STATIC SubObjectsTeardown gSubObjectsTeardown;
// globalLink: every non-handle function's connection in remote mode.
TD_LIBRARY_STATIC GlobalLinkSlot gGlobalLink;
// handleList: the connections opened through handles (its storage only at
// teardown: the detach step destroyed them).
TD_LIBRARY_STATIC CHandleList gHandleList;
TD_LIBRARY_STATIC CTdUserDllWrapper gExtensionLoader;

SubObjectsTeardown::~SubObjectsTeardown() {
  for (IControllerObject*& object : gLibrary.subObjects) {
    if (IControllerObject* held = object) {
      object = nullptr;
      ReleaseSlot(held);
    }
  }
}

ControllerTeardown::~ControllerTeardown() {
  if (IController* held = gLibrary.controller) {
    gLibrary.controller = nullptr;
    ReleaseSlot(held);
  }
}

// How long the detach step waits for an alarm thread to leave its procedure
// once told to stop: a pending accept or a served connection ends at once;
// only a thread showing a message box takes longer.
constexpr int kAlarmThreadEndLimitMs = 5000;
// After the last thread reported its end: the few instructions each still
// runs in this library's code before it is gone.
constexpr uint32_t kThreadExitGraceMs = 5;

// Tells a connection's alarm thread to stop and waits, during the detach
// step, until its procedure has returned, without waiting on the thread
// itself. Under FreeLibrary the loader lock is held there and an ending
// thread needs that lock to leave, so its handle would never be signalled;
// the thread's own flag, cleared as its procedure returns, is. Once the flag
// is clear the connection's destructor does not wait either. False when the
// thread was not running.
bool EndAlarmThreadForUnload(CTCPClientLink& link) {
  if (!link.alarmThread || link.alarmRunning.load() == 0) return false;
  link.alarmStop.store(1);
  link.alarmServer.SignalStop();
  link.alarmConnection.SignalStop();
  for (int waited = 0; waited < kAlarmThreadEndLimitMs && link.alarmRunning.load() != 0; ++waited) {
    // At process exit on Windows the thread is gone already and its handle signalled.
    if (platform::WaitForThread(link.alarmThread, 0)) break;
    platform::SleepMs(1);
  }
  return true;
}

// Ends the alarm threads of every connection before the library's code goes
// away: a thread still running its last instructions there would crash.
void EndAlarmThreads() {
  bool ended = false;
  {
    LibraryLock lock;
    for (const auto& link : gHandleList.links()) ended |= EndAlarmThreadForUnload(*link);
  }
  if (CTCPClientLink* link = gGlobalLink.Built()) ended |= EndAlarmThreadForUnload(*link);
  if (ended) platform::SleepMs(kThreadExitGraceMs);
}

}  // namespace

LibraryState& Library() { return gLibrary; }
CTdUserDllWrapper& ExtensionLoader() { return gExtensionLoader; }
CTCPClientLink& GlobalLink() { return gGlobalLink.Get(); }
CTCPClientLink* BuiltGlobalLink() { return gGlobalLink.Built(); }
CHandleList& Handles() { return gHandleList; }

LibraryLock::LibraryLock() {
  if (gLibrary.libraryLock) gLibrary.libraryLock->Enter();
}
LibraryLock::~LibraryLock() {
  if (gLibrary.libraryLock) gLibrary.libraryLock->Leave();
}

void AttachLibrary() {
  gLibrary.initCount = 0;
  gLibrary.initialised = 0;
  gLibrary.extensionLoaded = 0;
  gLibrary.extension = nullptr;
  gLibrary.libraryLock = new platform::CriticalSection;
}

void DetachLibrary() {
  EndAlarmThreads();
  Uninitialise(false);
  delete gLibrary.libraryLock;
  gLibrary.libraryLock = nullptr;
}

}  // namespace td

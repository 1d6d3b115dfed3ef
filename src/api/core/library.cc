// The library's static members, in load order. They live in this one file so
// that their order of construction is the order written here and their
// teardown its reverse.
#include "api/core/library.h"

#include <atomic>
#include <mutex>
#include <new>

#include "api/core/handle_list.h"
#include "api/core/userdll.h"
#include "connection/link.h"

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
    if (ProcessExiting()) return;  // its threads and sockets go with the process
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
  if (!ProcessExiting()) ReleaseSubObjects();
}
ControllerTeardown::~ControllerTeardown() {
  if (!ProcessExiting()) ReleaseController();
}

}  // namespace

// Constant-initialised, so it can be read at any point of load and unload.
std::atomic<bool> gProcessExiting{false};

bool ProcessExiting() { return gProcessExiting.load(); }
void MarkProcessExiting() { gProcessExiting.store(true); }

void ReleaseSubObjects() {
  for (IControllerObject*& object : gLibrary.subObjects) {
    if (IControllerObject* held = object) {
      object = nullptr;
      ReleaseSlot(held);
    }
  }
}

void ReleaseController() {
  if (IController* held = gLibrary.controller) {
    gLibrary.controller = nullptr;
    ReleaseSlot(held);
  }
}

LibraryState& Library() { return gLibrary; }
CTdUserDllWrapper& ExtensionLoader() { return gExtensionLoader; }
CTCPClientLink& GlobalLink() { return gGlobalLink.Get(); }
CTCPClientLink* BuiltGlobalLink() { return gGlobalLink.Built(); }
CHandleList& Handles() { return gHandleList; }

// The analysis sees neither that gLibrary is Library() nor that the lock
// exists whenever a second thread can run in the library (attach to detach).
LibraryLock::LibraryLock() NO_THREAD_SAFETY_ANALYSIS {
  if (gLibrary.libraryLock) gLibrary.libraryLock->Enter();
}
LibraryLock::~LibraryLock() NO_THREAD_SAFETY_ANALYSIS {
  if (gLibrary.libraryLock) gLibrary.libraryLock->Leave();
}

}  // namespace td

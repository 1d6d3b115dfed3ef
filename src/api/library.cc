// The library's static members, in load order, and the attach and detach
// steps. They live in this one file so that their order of construction is
// the order written here and their teardown its reverse.
#include "api/library.h"

#include "api/userdll.h"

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

// ---- Static members, built in this order and torn down in reverse. ----
// The flags, controller and subObjects (all zero until the attach step).
TD_LIBRARY_STATIC LibraryState gLibrary;
TD_LIBRARY_STATIC ControllerTeardown gControllerTeardown;
TD_LIBRARY_STATIC SubObjectsTeardown gSubObjectsTeardown;
// ---- globalLink (the static connection object) and handleList (the
// connection handles) are built here, in that order, once they exist. ----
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

}  // namespace

LibraryState& Library() { return gLibrary; }
CTdUserDllWrapper& ExtensionLoader() { return gExtensionLoader; }

void AttachLibrary() {
  gLibrary.initCount = 0;
  gLibrary.initialised = 0;
  gLibrary.extensionLoaded = 0;
  gLibrary.extension = nullptr;
  gLibrary.libraryLock = new platform::CriticalSection;
}

void DetachLibrary() {
  Uninitialise(false);
  delete gLibrary.libraryLock;
  gLibrary.libraryLock = nullptr;
}

}  // namespace td

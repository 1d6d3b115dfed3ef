// The library's process-wide state. Built when the library is loaded, torn
// down when it is unloaded; the lifecycle operations change it.
#pragma once

#include <cstdint>

#include "api/core/controller.h"
#include "platform/sync.h"
#include "platform/types.h"

// A UTF-16 literal of the boundary's character type (tdchar).
#ifdef _WIN32
#define TD_TEXT(s) L##s
#else
#define TD_TEXT(s) u##s
#endif

// On Linux the shared object's entry functions must run after its static
// members are built (and, through atexit, before they are torn down), so both
// carry explicit priorities; a lower one runs first. On Windows DllMain runs
// after the C runtime has built every static member and before it tears
// them down, so no priority is needed.
#ifdef _WIN32
#define TD_LIBRARY_STATIC
#else
#define TD_LIBRARY_STATIC __attribute__((init_priority(200)))
#define TD_LIBRARY_ENTRY_PRIORITY 300
#endif

namespace td {

struct IUserDll;
class CTdUserDllWrapper;
class CTCPClientLink;
class CHandleList;

constexpr int kSubObjectCount = 20;  // index 0 unused; 1 to 19 hold objects

struct LibraryState {
  volatile int32_t remoteMode = 0;
  volatile int32_t initialised = 0;
  volatile int32_t extensionLoaded = 0;
  volatile int32_t initCount = 0;  // changed only by atomic increment/decrement
  platform::CriticalSection* libraryLock = nullptr;
  IController* controller = nullptr;
  IControllerObject* subObjects[kSubObjectCount] = {};
  IUserDll* extension = nullptr;
  // The host's ids of remote sub-objects, by index, and whether an object
  // was created on the host for the index.
  int32_t remoteObjectIds[kSubObjectCount] = {};
  int32_t remoteObjectInUse[kSubObjectCount] = {};
  // The application's retry functions, shared by globalLink and every handle.
  TdRetryingFn appRetrying = nullptr;
  TdRetriedFn appRetried = nullptr;
  TdConfirmRetryFn appConfirmRetry = nullptr;
};

// The one instance.
LibraryState& Library();
CTdUserDllWrapper& ExtensionLoader();
// The static connection of every non-handle function in remote mode.
CTCPClientLink& GlobalLink();
// globalLink when something has used it already, else null (nothing to
// disconnect or release then).
CTCPClientLink* BuiltGlobalLink();
// The connections opened through handles (guarded by libraryLock).
CHandleList& Handles();

// Holds libraryLock for its lifetime.
class LibraryLock {
 public:
  LibraryLock();
  ~LibraryLock();
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
};

// The attach step, once the static members are built: clears the count and
// the flags and creates libraryLock.
void AttachLibrary();
// The detach step, before the static members are torn down: uninitialises
// without releasing the controller's interfaces and deletes libraryLock.
void DetachLibrary();

// Ends the library's initialisation: closes every handle, unloads the
// extension, disconnects in remote mode; releases the controller's
// interfaces only when `releaseInterfaces` is set, otherwise forgets them.
void Uninitialise(bool releaseInterfaces);

}  // namespace td

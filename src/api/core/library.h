// The library's process-wide state. Built when the library is loaded, torn
// down when it is unloaded; the lifecycle operations change it.
#pragma once

#include <atomic>
#include <cstdint>

#include "api/core/controller.h"
#include "platform/sync.h"
#include "platform/thread_annotations.h"
#include "platform/types.h"

// On Linux the shared object's entry functions must run after its static
// members are built (and, through atexit, before they are torn down), so both
// carry explicit priorities; a lower one runs first. On Windows DllMain runs
// after the C runtime has built every static member and before it tears
// them down, so no priority is needed.
#ifdef _WIN32
#  define TD_LIBRARY_STATIC
#else
#  define TD_LIBRARY_STATIC __attribute__((init_priority(200)))
#  define TD_LIBRARY_ENTRY_PRIORITY 300
#endif

namespace td {

struct IUserDll;
class CTdUserDllWrapper;
class CTCPClientLink;
class CHandleList;

constexpr int kSubObjectCount = 20;  // index 0 unused; 1 to 19 hold objects

// The flags are written by the lifecycle functions and read by every export
// on any thread. Setting initialised or extensionLoaded publishes what was
// stored before it (the controller, the extension), so their reads acquire;
// remoteMode only chooses the branch, so its reads are relaxed.
struct LibraryState {
  std::atomic<int32_t> remoteMode{0};
  std::atomic<int32_t> initialised{0};
  std::atomic<int32_t> extensionLoaded{0};
  std::atomic<int32_t> initCount{0};

  bool Remote() const { return remoteMode.load(std::memory_order_relaxed) != 0; }
  bool Initialised() const { return initialised.load(std::memory_order_acquire) != 0; }
  bool ExtensionLoaded() const { return extensionLoaded.load(std::memory_order_acquire) != 0; }
  void SetRemote(bool on) { remoteMode.store(on ? 1 : 0, std::memory_order_release); }
  void SetInitialised(bool on) { initialised.store(on ? 1 : 0, std::memory_order_release); }
  void SetExtensionLoaded(bool on) { extensionLoaded.store(on ? 1 : 0, std::memory_order_release); }
  // The count after adding / taking away one.
  int32_t RaiseCount() { return initCount.fetch_add(1) + 1; }
  int32_t LowerCount() { return initCount.fetch_sub(1) - 1; }

  // Guards the handle list (CHandleList); created by the attach step and
  // deleted by the detach step. Recursive: a function that takes it may be
  // called with it held, and then carries no LOCKS_EXCLUDED for it.
  platform::CriticalSection* libraryLock = nullptr;
  IController* controller = nullptr;
  IControllerObject* subObjects[kSubObjectCount] = {};
  IUserDll* extension = nullptr;
  // Counts the extension's unloads: an object it created belongs to the load
  // of its time and is dead once the count has moved on (api/extension/).
  std::atomic<uint32_t> extensionGeneration{0};
  // The host's ids of remote sub-objects, by index, and whether an object
  // was created on the host for the index.
  int32_t remoteObjectIds[kSubObjectCount] = {};
  int32_t remoteObjectInUse[kSubObjectCount] = {};
  // The application's retry functions, shared by globalLink and every handle:
  // set from any thread while calls on other connections read them.
  std::atomic<TdRetryingFn> appRetrying{nullptr};
  std::atomic<TdRetriedFn> appRetried{nullptr};
  std::atomic<TdConfirmRetryFn> appConfirmRetry{nullptr};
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

// Releases every sub-object the library holds / the controller, clearing
// each place before its release.
void ReleaseSubObjects();
void ReleaseController();

// Whether the process is exiting (Windows' detach step with its `reserved`
// argument set): the system has ended, or is ending, every other thread,
// maybe inside one of the library's locks, and takes every resource back
// itself. From then on the static members release nothing.
bool ProcessExiting();
void MarkProcessExiting();

// Holds libraryLock for its lifetime.
class SCOPED_CAPABILITY LibraryLock {
 public:
  LibraryLock() ACQUIRE(Library().libraryLock);
  ~LibraryLock() RELEASE();
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
};

}  // namespace td

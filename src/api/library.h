// The library's process-wide state. Built when the library is loaded, torn
// down when it is unloaded; the lifecycle operations change it.
#pragma once

#include <cstdint>

#include "api/controller.h"
#include "platform/sync.h"
#include "platform/types.h"

namespace td {

struct IUserDll;
class CTdUserDllWrapper;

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
};

// The one instance.
LibraryState& Library();
CTdUserDllWrapper& ExtensionLoader();

// Ends the library's initialisation: closes every handle, unloads the
// extension, disconnects in remote mode; releases the controller's
// interfaces only when `releaseInterfaces` is set, otherwise forgets them.
void Uninitialise(bool releaseInterfaces);

}  // namespace td

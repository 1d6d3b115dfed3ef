// The library's lifecycle: the attach and detach steps around its load and
// unload, the steps an initialisation is made of, and its end.
#pragma once

#include "platform/types.h"

namespace td {

struct LibraryState;

// The attach step, once the static members are built: clears the count and
// the flags and creates libraryLock.
void AttachLibrary();
// The detach step, before the static members are torn down: ends the alarm
// threads, uninitialises without releasing the controller's interfaces and
// deletes libraryLock.
void DetachLibrary();
// The detach step at process exit: the other threads are ended by the system,
// so nothing waits for them, wakes them or touches what they used; the
// connections, the extension and the controller's interfaces are left to
// the process's end.
void DetachLibraryAtProcessExit();

// Creates the controller component and stores it in lib.controller; the
// creation's result, negative on failure (lib.controller is then unchanged).
Result CreateController(LibraryState& lib);
// Loads the extension unless it is loaded, then marks it loaded; false when
// the load fails (it stays unloaded).
bool EnsureExtensionLoaded(LibraryState& lib);

// Ends the library's initialisation: closes every handle, unloads the
// extension, disconnects in remote mode; releases the controller's
// interfaces only when `releaseInterfaces` is set, otherwise forgets them.
void Uninitialise(bool releaseInterfaces);

}  // namespace td

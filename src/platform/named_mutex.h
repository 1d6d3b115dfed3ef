// Named mutexes that every process of the machine sees: whether one exists,
// and holding one open.
#pragma once

#include "platform/types.h"

namespace td::platform {

// A named mutex held open by this process.
using NamedMutexHandle = struct NamedMutexObject*;

// Creates the mutex `name` without taking ownership and closes it again at
// once: true when it existed already, that is when some process holds it
// open. False when it did not exist or could not be created.
bool NamedMutexExists(const tdchar* name);

// Opens the mutex `name`, created if needed, without taking ownership, and
// keeps it open until CloseNamedMutex: meanwhile NamedMutexExists(name) is
// true in every process. Null when it cannot be opened.
NamedMutexHandle OpenNamedMutex(const tdchar* name);
// Closes what OpenNamedMutex opened; null does nothing.
void CloseNamedMutex(NamedMutexHandle mutex);

}  // namespace td::platform

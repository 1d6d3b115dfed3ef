// Directories that the controller installation registers.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td {

// The directory registered under `name` into `buffer` of `capacity`
// characters: "NcFiles" and "RegDir" (exact case) from the SystemConfig key of
// the controller's value for 3219 (the library must be initialised), any
// other name from the Dirs key. S_OK, E_FAIL or the controller's negative
// result. Nothing is written past `capacity`.
Result ReadRegisteredDir(const tdchar* name, tdchar* buffer, int32_t capacity);

}  // namespace td

// The operating system's version and name.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td::platform {

// The system's major and minor version numbers and its name ("Windows" on
// Windows; the kernel's own name on POSIX, such as "Linux"). False when the
// system does not tell.
bool QuerySystemVersion(uint32_t* major, uint32_t* minor, tdstring* name);

}  // namespace td::platform

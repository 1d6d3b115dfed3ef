// The room left for the calling user on a volume.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td::platform {

// The bytes free on the volume that holds the directory `location` which the
// calling user may still use (space reserved for others and quotas taken
// off). False when the system cannot tell.
bool CallerFreeBytes(const tdchar* location, uint64_t* freeBytes);

}  // namespace td::platform

// Starting another program without waiting for it.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td::platform {

// Starts the program at `path` with `parameters` (words separated by blanks;
// nothing of them is interpreted by a shell), shown without being activated,
// with no error dialog, and returns at once: true when it started, with its
// process id in *pid when pid is not null. On POSIX the Windows path is
// mapped first (docs/platform-posix.md, "Programs").
bool StartProgram(const tdchar* path, const tdchar* parameters, uint32_t* pid);

}  // namespace td::platform

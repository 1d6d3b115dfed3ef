// Restarting the controller through its restart program.
#pragma once

#include <string>

#include "platform/types.h"

namespace td {

// The restart program's parameters: "/F " when `force` is nonzero, then
// "/D<d> /T<t> /C" with d and t in decimal. Only numbers come from the
// caller, so nothing of theirs can change the program's command line.
tdstring RestartParameters(int32_t d, int32_t t, int32_t force);

}  // namespace td

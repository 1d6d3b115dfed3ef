// Transport statuses (the 16-bit codes of every transport operation).
#pragma once

#include <cstdint>

#include "tdapi/tdapi.h"

namespace td {
using Status = uint16_t;
}  // namespace td

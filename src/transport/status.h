// Transport statuses (the 16-bit codes of every transport operation). The
// codes themselves are the TCP_* names of the public header.
#pragma once

#include <cstdint>

#include "tdapi/tdapi.h"

namespace td {
using Status = uint16_t;
}  // namespace td

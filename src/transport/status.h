// Transport statuses (the 16-bit codes of every transport operation). The
// codes themselves are the TCP_* names of the public status header, which
// also holds the results that the library's own constants must equal.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "tdapi/tdapi_status.h"

namespace td {
using Status = uint16_t;

static_assert(kS_OK == TD_S_OK && kE_FAIL == TD_E_FAIL && kE_OUTOFMEMORY == TD_E_OUTOFMEMORY &&
                  kE_INVALIDARG == TD_E_INVALIDARG,
              "the library's result constants are the public ones");
}  // namespace td

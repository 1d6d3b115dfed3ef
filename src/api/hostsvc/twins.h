// The handle twin of the host services with a rule of its own.
#pragma once

#include <cstdint>

#include "api/handles/twins.h"

namespace td {

// 1345: the restart by the handle's host only; the local start of the
// restart program (a nonzero last argument) is refused.
template <>
struct TwinRule<1345> {
  template <int Code>
  static Result Call(TDLINK handle, int32_t d, int32_t t, int32_t force, int32_t localOnly) {
    if (localOnly) return kE_FAIL;
    return Twin<Code>(handle, d, t, force);
  }
};

}  // namespace td

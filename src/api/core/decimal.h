// Numbers written into the library's own texts (registry keys, program
// parameters) without the C runtime's locale or formatting tables.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td {

// Appends `value` in decimal, "-" first when it is negative.
inline void AppendDecimal(int32_t value, tdstring* out) {
  if (value < 0) *out += static_cast<tdchar>('-');
  int64_t rest = value < 0 ? -static_cast<int64_t>(value) : value;
  tdchar digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<tdchar>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  while (n > 0) *out += digits[--n];
}

}  // namespace td

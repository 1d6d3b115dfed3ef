// Copies of a UTF-16 text into a caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace td {

// Characters of the text in `source` before its terminator, reading at most
// `limit` characters.
inline size_t BoundedLength(const tdchar* source, size_t limit) {
  size_t n = 0;
  while (n < limit && source[n] != 0) ++n;
  return n;
}

// Copies the text in `source` (at most `sourceChars` characters read) into
// dst, cut to cap - 1 characters and terminated. cap <= 0 writes nothing.
inline void CopyTextCut(tdchar* dst, int32_t cap, const tdchar* source, size_t sourceChars) {
  if (cap <= 0) return;
  size_t n = BoundedLength(source, sourceChars);
  if (n > static_cast<size_t>(cap) - 1) n = static_cast<size_t>(cap) - 1;
  for (size_t i = 0; i < n; ++i) dst[i] = source[i];
  dst[n] = 0;
}

}  // namespace td

// The copies from a slot's text buffer into the caller's buffer.
#include "api/catalogue/text.h"

namespace td {

namespace {

// Characters of the text in source before its terminator, reading at most
// `limit` characters.
size_t BoundedLength(const tdchar* source, size_t limit) {
  size_t n = 0;
  while (n < limit && source[n] != 0) ++n;
  return n;
}

}  // namespace

void FinishText(Result r, tdchar* tbuf, int32_t cap, const tdchar* source, size_t sourceChars) {
  if (cap <= 0) return;
  if (r < 0) {
    tbuf[0] = 0;
    return;
  }
  size_t n = BoundedLength(source, sourceChars);
  if (n > static_cast<size_t>(cap) - 1) n = static_cast<size_t>(cap) - 1;
  for (size_t i = 0; i < n; ++i) tbuf[i] = source[i];
  tbuf[n] = 0;
}

void CopyPadded(tdchar* dst, int32_t m, const tdchar* source, size_t sourceChars) {
  if (m <= 0) return;
  const size_t count = static_cast<size_t>(m);
  const size_t n = BoundedLength(source, count < sourceChars ? count : sourceChars);
  for (size_t i = 0; i < n; ++i) dst[i] = source[i];
  for (size_t i = n; i < count; ++i) dst[i] = 0;
  dst[count - 1] = 0;
}

}  // namespace td

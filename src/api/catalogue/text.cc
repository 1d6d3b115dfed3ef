// The copies from a slot's text buffer into the caller's buffer.
#include "api/catalogue/text.h"

#include "api/core/text_copy.h"

namespace td {

void FinishText(Result r, tdchar* tbuf, int32_t cap, const tdchar* source, size_t sourceChars) {
  if (cap <= 0) return;
  // Comes after the cap test because even the empty text needs one character.
  if (r < 0) {
    tbuf[0] = 0;
    return;
  }
  CopyTextCut(tbuf, cap, source, sourceChars);
}

void CopyPadded(tdchar* dst, int32_t m, const tdchar* source, size_t sourceChars) {
  // A negative m would become a huge size_t below.
  if (m <= 0) return;
  const size_t count = static_cast<size_t>(m);
  const size_t n = BoundedLength(source, count < sourceChars ? count : sourceChars);
  for (size_t i = 0; i < n; ++i) dst[i] = source[i];
  for (size_t i = n; i < count; ++i) dst[i] = 0;
  // With m = 4, "abcdef" fills all four places and the zero loop adds nothing; this store makes it
  // "abc".
  dst[count - 1] = 0;
}

}  // namespace td

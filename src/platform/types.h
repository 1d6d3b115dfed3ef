// Basic types shared by the platform seam and the rest of the library.
#pragma once

#include <cstdint>
#include <string>

// A UTF-16 literal of the boundary's character type (tdchar).
#ifdef _WIN32
#  define TD_TEXT(s) L##s
#else
#  define TD_TEXT(s) u##s
#endif

namespace td {

// UTF-16 text at the library's boundary: wchar_t on Windows, char16_t elsewhere
// (the same type the public header calls TDCHAR).
#ifdef _WIN32
using tdchar = wchar_t;
#else
using tdchar = char16_t;
#endif
using tdstring = std::basic_string<tdchar>;

// A 32-bit result in the COM manner.
using Result = int32_t;
constexpr Result kS_OK = 0;
constexpr Result kE_FAIL = static_cast<Result>(0x80004005u);
constexpr Result kE_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
constexpr Result kE_INVALIDARG = static_cast<Result>(0x80070057u);

// Length of a zero-terminated UTF-16 text in characters (0 for null).
inline size_t TextLength(const tdchar* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

}  // namespace td

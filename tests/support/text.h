// The library's UTF-16 text of the tests' ASCII strings, and back.
#pragma once

#include <string>

#include "tdapi/tdapi.h"

namespace td::test {

inline std::basic_string<TDCHAR> Text(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string Ascii(const TDCHAR* s) {
  std::string out;
  while (s && *s) out += static_cast<char>(*s++);
  return out;
}

}  // namespace td::test

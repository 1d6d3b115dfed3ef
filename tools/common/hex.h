// Hex text of byte strings, as the tools read and write payloads, records and
// bytes on their command lines and control lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tdtool {

// The value of hex digit `c` (either case), or -1.
inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lower-case hex digits, two per byte, nothing between them.
inline std::string ToHex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

inline std::string ToHex(const std::vector<uint8_t>& data) {
  return ToHex(data.data(), data.size());
}

// Bytes of hex text (either case); false for an odd length or a non-digit.
inline bool FromHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

}  // namespace tdtool

// The simulator's code reads these names as its own.
namespace tdhost {
using namespace tdtool;  // NOLINT(build/namespaces)
}  // namespace tdhost

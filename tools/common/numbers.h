// Numbers as the tools read them from a command line or a control line:
// decimal, or 0x and hex digits, the whole word, within the range the caller
// names. A leading zero is just a zero (never octal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/common/hex.h"

namespace tdtool {

// Whether `text` holds 0x or 0X at `at`.
inline bool HasHexPrefix(const std::string& text, size_t at) {
  return text.size() >= at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// `text` from `at` to its end as a number no larger than `max`: decimal
// digits, or 0x or 0X and hex digits; false for no digits, any other
// character or a value above `max`.
inline bool ParseDigits(const std::string& text, size_t at, uint64_t max, uint64_t* out) {
  const bool hex = HasHexPrefix(text, at);
  if (hex) at += 2;
  if (at >= text.size()) return false;
  const uint64_t base = hex ? 16 : 10;
  uint64_t v = 0;
  for (; at < text.size(); ++at) {
    const int d =
        hex ? HexDigit(text[at]) : (text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1);
    if (d < 0 || static_cast<uint64_t>(d) > max || v > (max - static_cast<uint64_t>(d)) / base)
      return false;
    v = v * base + static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

// `word` as an unsigned number no larger than `max`; false for a sign, a
// trailing character, an empty word or a value above `max`.
inline bool ParseUnsigned(const std::string& word, uint64_t max, uint64_t* out) {
  return ParseDigits(word, 0, max, out);
}

inline bool ParseUnsigned(const std::string& word, uint32_t* out) {
  uint64_t v = 0;
  if (!ParseUnsigned(word, 0xFFFFFFFFull, &v)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// `word` as a 32-bit value as a caller passes it: a signed number from
// -2^31, or an unsigned one up to 2^32 - 1 (its bits).
inline bool ParseWord32(const std::string& word, uint32_t* out) {
  if (!word.empty() && word[0] == '-') {
    uint64_t magnitude = 0;
    if (!ParseDigits(word, 1, 0x80000000ull, &magnitude)) return false;
    *out = static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
    return true;
  }
  return ParseUnsigned(word, out);
}

}  // namespace tdtool

// The simulator's code reads these names as its own.
namespace tdhost {
using namespace tdtool;  // NOLINT(build/namespaces)
}  // namespace tdhost

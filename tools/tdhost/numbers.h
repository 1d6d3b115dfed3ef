// Numbers in the simulator's command line and control lines: decimal or 0x
// hex, the whole word, within the range the caller names.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tdhost {

// `word` as an unsigned number no larger than `max`; false for a sign, a
// trailing character, an empty word or a value above `max`.
inline bool ParseUnsigned(const std::string& word, uint64_t max, uint64_t* out) {
  if (word.empty() || word[0] == '-' || word[0] == '+' || word[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  if (*end || errno == ERANGE || v > max) return false;
  *out = v;
  return true;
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
    if (!ParseUnsigned(word.substr(1), 0x80000000ull, &magnitude)) return false;
    *out = static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
    return true;
  }
  return ParseUnsigned(word, out);
}

}  // namespace tdhost

/*
 * Rewrites and compares names byte by byte; only ASCII bytes change, so the multi-byte characters
 * of UTF-8 pass through intact.
 */
#include "platform/posix/path.h"

#include <cstring>

#include "platform/text.h"

namespace td::platform::posix {

std::string WithSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string PosixPath(const tdchar* path) { return WithSlashes(WideToAnsi(path)); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Without this, the unsigned subtraction in the loop would wrap for a text shorter than the
  // suffix.
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (AsciiLower(text[text.size() - n + i]) != suffix[i]) return false;
  }
  return true;
}

}  // namespace td::platform::posix

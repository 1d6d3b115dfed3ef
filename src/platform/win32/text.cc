/*
 * Converts between UTF-16 text and the system's ANSI code page, measuring with a first call and
 * filling with a second; null, empty or failing input gives an empty string.
 */
#include "platform/text.h"

#include <windows.h>

namespace td::platform {

std::string WideToAnsi(const tdchar* text) {
  if (!text || !*text) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminator: "abc" gives 4, and 0 means failure.
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));  // drop the terminator the call wrote
  return out;
}

tdstring AnsiToWide(const char* text) {
  if (!text || !*text) return tdstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return tdstring();
  tdstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace td::platform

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

// UTF-8 through the system's own converter: MB_ERR_INVALID_CHARS refuses
// malformed input instead of replacing it, and the way back turns a lone
// surrogate into U+FFFD.
bool Utf8ToWide(const std::string& text, tdstring* out) {
  out->clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, &(*out)[0], n) ==
         n;
}

std::string WideToUtf8(const tdchar* text, size_t length) {
  if (!text || length == 0) return std::string();
  const int units = static_cast<int>(length);
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, units, &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace td::platform

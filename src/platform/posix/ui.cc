// The user interface on POSIX: there is no desktop. A message box becomes its
// text, as UTF-8, on standard error and returns at once (as a box does where
// no display exists); there are no windows, so window messages go nowhere
// and window receivers of alarms hear nothing.
#include "platform/ui.h"

#include <cstdio>
#include <string>

namespace td::platform {

namespace {

std::string Utf8(const tdchar* text) {
  std::string out;
  for (size_t i = 0; text && text[i]; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

void ShowMessage(const tdchar* text) {
  std::fprintf(stderr, "%s\n", Utf8(text).c_str());
  std::fflush(stderr);
}

void SendWindowMessage(uintptr_t window, uint32_t message, intptr_t wparam, intptr_t lparam) {}

}  // namespace td::platform

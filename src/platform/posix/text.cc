// The ANSI code page on POSIX is UTF-8, so both kinds of conversion are one.
#include "platform/text.h"

#include <cstring>

#include "platform/posix/utf8.h"

namespace td::platform {

namespace {
constexpr tdchar kUnmappable = u'?';  // Windows' default character for text it cannot map
}

std::string WideToAnsi(const tdchar* text) {
  std::string out;
  if (text) posix::AppendUtf8(text, TextLength(text), &out);
  return out;
}

// Invalid UTF-8 is decoded byte by byte, each bad byte giving '?'.
tdstring AnsiToWide(const char* text) {
  tdstring out;
  if (!text) return out;
  size_t length = std::strlen(text);
  if (posix::DecodeUtf8(text, length, &out)) return out;
  out.clear();
  for (size_t i = 0; i < length;) {
    size_t n = 1;
    tdstring piece;
    while (n <= 4 && i + n <= length && !posix::DecodeUtf8(text + i, n, &piece)) {
      piece.clear();
      ++n;
    }
    if (n <= 4 && i + n <= length) {
      out += piece;
      i += n;
    } else {
      out += kUnmappable;
      ++i;
    }
  }
  return out;
}

bool Utf8ToWide(const std::string& text, tdstring* out) {
  out->clear();
  return posix::DecodeUtf8(text.data(), text.size(), out);
}

std::string WideToUtf8(const tdchar* text, size_t length) {
  std::string out;
  posix::AppendUtf8(text, length, &out);
  return out;
}

}  // namespace td::platform

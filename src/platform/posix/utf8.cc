#include "platform/posix/utf8.h"

namespace td::platform::posix {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;  // what a lone surrogate becomes

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c < 0xE000; }

void PutCodePoint(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void AppendUtf8(const tdchar* text, size_t length, std::string* out) {
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint16_t>(text[i]);
    if (IsHighSurrogate(c) && i + 1 < length &&
        IsLowSurrogate(static_cast<uint16_t>(text[i + 1]))) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    PutCodePoint(c, out);
  }
}

// On false, `out` keeps whatever was decoded before the bad sequence, so a caller that tries again
// must clear it first.
bool DecodeUtf8(const char* text, size_t length, tdstring* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    uint32_t c = s[i];
    size_t extra;
    uint32_t min;
    if (c < 0x80) {
      extra = 0, min = 0;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, c &= 0x07;
    } else {
      return false;
    }
    // Since i < length the subtraction cannot wrap; a sequence cut off by the end of the text is
    // refused before its missing bytes are read.
    if (length - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // `min` refuses overlong forms: C0 80 decodes to 0, below 0x80. Encoded surrogates are refused
    // too, even when paired.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      *out += static_cast<tdchar>(0xD800 + (c >> 10));
      *out += static_cast<tdchar>(0xDC00 + (c & 0x3FF));
    } else {
      *out += static_cast<tdchar>(c);
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace td::platform::posix

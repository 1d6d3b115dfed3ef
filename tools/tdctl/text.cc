/*
 * Converts between UTF-8 and UTF-16, treating bad input differently in each direction. Utf8ToUtf16
 * gives up at the first malformed sequence, while Utf16ToUtf8 always yields a string and puts a
 * replacement character where a surrogate has no partner. TerminatedToUtf8 only measures the text
 * and passes it on to Utf16ToUtf8.
 */
#include "tools/tdctl/text.h"

#include <cstdint>

namespace tdctl {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void PutUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool Utf8ToUtf16(const std::string& in, tdtext* out) {
  // On failure this holds whatever was converted before the bad sequence, so callers must go by
  // the result.
  out->clear();
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    uint32_t c;
    size_t extra;
    uint32_t least;  // the smallest code point of this length: shorter forms are overlong
    if (b < 0x80) {
      c = b, extra = 0, least = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3, least = 0x10000;
    } else {
      return false;
    }
    // Since i is below n the subtraction cannot wrap, and the loop below never reads past the end.
    if (n - i - 1 < extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // The bytes C0 80 decode to 0, less than the 0x80 a two-byte form must reach, and are refused
    // here.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
      c -= 0x10000;
      out->push_back(static_cast<TDCHAR>(0xD800 + (c >> 10)));
      out->push_back(static_cast<TDCHAR>(0xDC00 + (c & 0x3FF)));
    } else {
      out->push_back(static_cast<TDCHAR>(c));
    }
    i += extra + 1;
  }
  return true;
}

std::string Utf16ToUtf8(const TDCHAR* in, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = static_cast<uint16_t>(in[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
      const uint32_t low = static_cast<uint16_t>(in[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        PutUtf8(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), &out);
        ++i;
        continue;
      }
    }
    // Only this one unit is replaced; the unit after an unpaired high surrogate is converted in
    // its own turn.
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
    PutUtf8(c, &out);
  }
  return out;
}

std::string TerminatedToUtf8(const TDCHAR* in, size_t limit) {
  size_t n = 0;
  while (n < limit && in[n] != 0) ++n;
  return Utf16ToUtf8(in, n);
}

}  // namespace tdctl

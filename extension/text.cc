/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, escapes it for markup and
 * copies it into fixed buffers. Each decoder joins its units into a code point, puts U+FFFD in
 * place of malformed input, and hands the result to an append helper for the other encoding. The
 * helpers check nothing, so validation has to happen before they are called. No state is kept
 * between calls.
 */
#include "text.h"

namespace tduser {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(char32_t c, std::string* out) {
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

// Needs c at or below 0x10FFFF. For 0x1F600 the remainder 0xF600 splits into 0x3D and 0x200,
// giving D83D DE00.
void AppendUtf16(char32_t c, Text* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

Text FromInterface(const TDCHAR* text) {
  if (!text) return Text();
  const auto* p = reinterpret_cast<const char16_t*>(text);
  return Text(p);
}

std::string ToUtf8(const Text& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bounds test comes before the look at the next unit, so a high surrogate at the very end
    // counts as lone.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

Text FromUtf8(const char* bytes, size_t size) {
  Text out;
  out.reserve(size);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = s[i];
    size_t extra = 0;
    char32_t c = 0;
    char32_t least = 0;  // the smallest value of a sequence of this length
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t n = 1;
    // Stops at the first byte that is no continuation, leaving it to be decoded next: E2 82 41
    // gives one U+FFFD, then 'A'.
    while (n <= extra && i + n < size && (s[i + n] & 0xC0) == 0x80) {
      c = (c << 6) | (s[i + n] & 0x3F);
      ++n;
    }
    // Rejects truncated, overlong (C0 80 decodes to 0, below 0x80), out-of-range and surrogate
    // values.
    if (n <= extra || c < least || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
      out.push_back(kReplacement);
    } else {
      AppendUtf16(c, &out);
    }
    i += n;
  }
  return out;
}

Text Escaped(const Text& text, bool inAttribute) {
  Text out;
  out.reserve(text.size());
  // Reads only the source, so the ampersands it inserts are not escaped again; calling it twice
  // would do so.
  for (char16_t c : text) {
    if (c == u'&') {
      out += u"&amp;";
    } else if (c == u'<') {
      out += u"&lt;";
    } else if (c == u'>') {
      out += u"&gt;";
    } else if (c == u'"' && inAttribute) {
      out += u"&quot;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void CopyOut(const Text& text, TDCHAR* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return;
  size_t n = text.size() < capacity ? text.size() : capacity - 1;
  // Applies only to a cut text; one that fits keeps even a lone high surrogate at its end.
  if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1])) --n;
  auto* out = reinterpret_cast<char16_t*>(buffer);
  text.copy(out, n);
  out[n] = 0;
}

}  // namespace tduser

// Texts at the interface: zero-terminated UTF-16 (TDCHAR), converted to and
// from the UTF-8 the XML libraries work in, and copied out into buffers the
// caller sizes.
#pragma once

#include <cstdint>
#include <string>

#include "tdapi/tdapi_extension.h"

namespace tduser {

using Text = std::u16string;

// The zero-terminated UTF-16 text at `text` (null: empty).
Text FromInterface(const TDCHAR* text);
// `text` as the interface's characters; valid while `text` lives.
inline const TDCHAR* ToInterface(const Text& text) {
  return reinterpret_cast<const TDCHAR*>(text.c_str());
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const Text& text);
// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
Text FromUtf8(const char* bytes, size_t size);
inline Text FromUtf8(const std::string& bytes) { return FromUtf8(bytes.data(), bytes.size()); }

// `text` with the characters markup reserves written as references: & < >
// everywhere, and " in an attribute value.
Text Escaped(const Text& text, bool inAttribute);

// Copies `text` into `buffer` of `capacity` characters, cut so that the
// terminating zero fits (never inside a surrogate pair). Nothing is written
// when `buffer` is null or `capacity` is 0.
void CopyOut(const Text& text, TDCHAR* buffer, uint32_t capacity);

}  // namespace tduser

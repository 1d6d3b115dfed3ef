// Conversions between UTF-16 and the ANSI code page (UTF-8 on POSIX), and
// between UTF-16 and UTF-8 on both sides.
#pragma once

#include <string>

#include "platform/types.h"

namespace td::platform {

// UTF-16 to the ANSI code page; a null text gives an empty string. Characters
// the code page cannot hold become its default character.
std::string WideToAnsi(const tdchar* text);
// The ANSI code page to UTF-16; a null text gives an empty string.
tdstring AnsiToWide(const char* text);

// UTF-8 to UTF-16; false for bytes that are not well-formed UTF-8 (overlong
// forms and encoded surrogates included).
bool Utf8ToWide(const std::string& text, tdstring* out);
// The UTF-8 form of `length` UTF-16 units; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(const tdchar* text, size_t length);

}  // namespace td::platform

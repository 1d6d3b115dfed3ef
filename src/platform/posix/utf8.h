// UTF-8 <-> UTF-16 for the POSIX side, where UTF-8 is the ANSI code page.
#pragma once

#include <string>

#include "platform/types.h"

namespace td::platform::posix {

// Appends the UTF-8 form of `length` UTF-16 units; a lone surrogate becomes
// U+FFFD.
void AppendUtf8(const tdchar* text, size_t length, std::string* out);

// Decodes UTF-8 into UTF-16. Strict: returns false on any malformed, overlong
// or surrogate sequence (the caller decides what a bad text means).
bool DecodeUtf8(const char* text, size_t length, tdstring* out);

}  // namespace td::platform::posix

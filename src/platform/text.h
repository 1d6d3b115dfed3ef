// Conversions between UTF-16 and the ANSI code page (UTF-8 on POSIX).
#pragma once

#include <string>

#include "platform/types.h"

namespace td::platform {

// UTF-16 to the ANSI code page; a null text gives an empty string. Characters
// the code page cannot hold become its default character.
std::string WideToAnsi(const tdchar* text);
// The ANSI code page to UTF-16; a null text gives an empty string.
tdstring AnsiToWide(const char* text);

}  // namespace td::platform

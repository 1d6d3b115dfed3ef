// Conversions between the command line's UTF-8 and the library's UTF-16.
#pragma once

#include <string>

#include "tdapi/tdapi.h"

namespace tdctl {

using tdtext = std::basic_string<TDCHAR>;

// The UTF-16 form of UTF-8 `in`; false when `in` is not well-formed UTF-8.
bool Utf8ToUtf16(const std::string& in, tdtext* out);

// The UTF-8 form of `count` UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const TDCHAR* in, size_t count);

// The UTF-8 form of the text at `in`, read up to its terminator but never
// beyond `limit` units.
std::string TerminatedToUtf8(const TDCHAR* in, size_t limit);

}  // namespace tdctl

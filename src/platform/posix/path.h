// Windows paths and names as POSIX takes them: UTF-8 with "/" separators,
// and the ASCII suffix test of the name mappings (".dll", ".exe").
#pragma once

#include <string>

#include "platform/types.h"

namespace td::platform::posix {

// `path` with every "\" made "/".
std::string WithSlashes(std::string path);
// The UTF-8 form of a UTF-16 Windows path with every "\" made "/"; empty for
// a null path.
std::string PosixPath(const tdchar* path);

// The ASCII letter in lower case; any other byte as it is.
char AsciiLower(char c);
// Whether `text` ends in `suffix` (lower case), ASCII letters of `text`
// compared without case. A `text` equal to the suffix ends in it.
bool EndsWithIgnoringCase(const std::string& text, const char* suffix);

}  // namespace td::platform::posix

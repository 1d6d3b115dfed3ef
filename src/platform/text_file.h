// Text files read line by line, from UTF-16 paths written with "\" between
// their components (as the registered directories and the names appended to
// them give them).
#pragma once

#include "platform/types.h"

namespace td::platform {

using TextFileHandle = struct TextFileObject*;

// Opens an existing file for reading as text; null when it cannot be opened.
// On POSIX every "\" of the path becomes "/" first.
TextFileHandle TextFileOpenRead(const tdchar* path);
// Reads the next line, or its next size - 1 bytes when it is longer, into
// `buffer` of `size` bytes, zero-terminated and keeping its line break; false
// at the end of the file.
bool TextFileReadLine(TextFileHandle file, char* buffer, int size);
// Closes the file; null does nothing.
void TextFileClose(TextFileHandle file);

}  // namespace td::platform

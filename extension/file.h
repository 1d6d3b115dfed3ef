// Whole files in and out, named by UTF-16 paths.
#pragma once

#include <cstddef>
#include <string>

#include "text.h"

namespace tduser {

enum class FileResult { kOk, kMissing, kTooLarge, kFailed };

// The whole file at `path` into `bytes`, refused past `limit` bytes.
FileResult ReadWholeFile(const Text& path, size_t limit, std::string* bytes);
// Replaces the file at `path` with `bytes`; false when it cannot be written.
bool WriteWholeFile(const Text& path, const std::string& bytes);

}  // namespace tduser

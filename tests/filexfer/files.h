// Local files for the file transfer tests: a temporary folder per test, file
// contents that show misplaced bytes, and paths as the library takes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/types.h"
#include "support/temp_dir.h"
#include "transport/support.h"

namespace td::test {

// `size` bytes in which every position differs from its neighbours, so a
// lost, doubled or moved chunk shows in a comparison.
Bytes Pattern(size_t size, uint32_t seed = 1);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
// The whole file; empty when it cannot be read.
Bytes ReadFile(const std::filesystem::path& path);
// The path as the library's UTF-16 text.
tdstring PathText(const std::filesystem::path& path);

}  // namespace td::test

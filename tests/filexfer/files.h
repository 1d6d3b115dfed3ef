// Local files for the file transfer tests: a temporary folder per test, file
// contents that show misplaced bytes, and paths as the library takes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/types.h"
#include "transport/support.h"

namespace td::test {

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// `size` bytes in which every position differs from its neighbours, so a
// lost, doubled or moved chunk shows in a comparison.
Bytes Pattern(size_t size, uint32_t seed = 1);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
// The whole file; empty when it cannot be read.
Bytes ReadFile(const std::filesystem::path& path);
// The path as the library's UTF-16 text.
tdstring PathText(const std::filesystem::path& path);

}  // namespace td::test

/*
 * Makes repeatable test contents from a seed, moves whole files to and from disk in binary mode,
 * and turns paths into UTF-16.
 */
#include "files.h"

#include <fstream>
#include <iterator>

namespace td::test {

Bytes Pattern(size_t size, uint32_t seed) {
  Bytes out(size);
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    // The low byte of this generator repeats every 256 steps, so the top byte is used; otherwise a
    // chunk moved by 256 could go unnoticed.
    out[i] = static_cast<unsigned char>(x >> 24);
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

tdstring PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  return path.u16string();
#endif
}

}  // namespace td::test

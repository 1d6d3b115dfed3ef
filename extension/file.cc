/*
 * Reads and writes whole files in binary mode through C stdio, telling a missing file from other
 * failures on reading.
 */
#include "file.h"

#include <cerrno>
#include <cstdio>

namespace tduser {

namespace {

std::FILE* Open(const Text& path, bool write) {
#ifdef _WIN32
  return _wfopen(reinterpret_cast<const wchar_t*>(path.c_str()), write ? L"wb" : L"rb");
#else
  return std::fopen(ToUtf8(path).c_str(), write ? "wb" : "rb");
#endif
}

}  // namespace

FileResult ReadWholeFile(const Text& path, size_t limit, std::string* bytes) {
  if (path.empty()) return FileResult::kMissing;
  std::FILE* file = Open(path, false);
  if (!file) return errno == ENOENT ? FileResult::kMissing : FileResult::kFailed;
  bytes->clear();
  char chunk[16384];
  FileResult result = FileResult::kOk;
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Checked before the append, so `bytes` never grows past `limit`; a file of exactly `limit`
    // bytes is accepted.
    if (bytes->size() + n > limit) {
      result = FileResult::kTooLarge;
      break;
    }
    bytes->append(chunk, n);
  }
  // `fread` gives 0 at the end and on an error alike.
  if (result == FileResult::kOk && std::ferror(file)) result = FileResult::kFailed;
  std::fclose(file);
  return result;
}

bool WriteWholeFile(const Text& path, const std::string& bytes) {
  if (path.empty()) return false;
  std::FILE* file = Open(path, true);
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first so that it also runs after a short write; it flushes buffered bytes and
  // can itself fail.
  return std::fclose(file) == 0 && written;
}

}  // namespace tduser

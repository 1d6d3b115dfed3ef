// Files on POSIX: the UTF-16 path converted to UTF-8, 64-bit positions
// through fseeko/ftello, and the volume's free blocks from statvfs.
#include "platform/file_stream.h"

#include <stdio.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <string>

#include "platform/posix/utf8.h"

namespace td::platform {

namespace {

std::string Utf8Path(const tdchar* path) {
  std::string out;
  posix::AppendUtf8(path, TextLength(path), &out);
  return out;
}

FileHandle Open(const tdchar* path, const char* mode) {
  if (!path) return nullptr;
  FILE* f = fopen(Utf8Path(path).c_str(), mode);
  return f ? new FileObject{f} : nullptr;
}

}  // namespace

FileHandle FileOpenRead(const tdchar* path) { return Open(path, "rb"); }

FileHandle FileOpenWrite(const tdchar* path) { return Open(path, "wb"); }

bool FileMeasure(FileHandle file, uint64_t* size) {
  static_assert(sizeof(off_t) == 8, "64-bit file offsets are needed");
  if (!file || fseeko(file->stream, 0, SEEK_END) != 0) return false;
  const off_t end = ftello(file->stream);
  if (end < 0 || fseeko(file->stream, 0, SEEK_SET) != 0) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

bool VolumeFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  if (!location) return false;
  struct statvfs info;
  if (statvfs(Utf8Path(location).c_str(), &info) != 0) return false;
  *freeBytes = static_cast<uint64_t>(info.f_bfree) * static_cast<uint64_t>(info.f_frsize);
  return true;
}

}  // namespace td::platform

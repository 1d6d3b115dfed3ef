// Files on POSIX: the UTF-16 path converted to UTF-8, 64-bit positions
// through fseeko/ftello, and the volume's free blocks from statvfs.
#include "platform/file.h"

#include <stdio.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <string>

#include "platform/posix/utf8.h"

namespace td::platform {

struct FileObject {
  FILE* stream;
};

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

size_t FileRead(FileHandle file, void* buffer, size_t size) {
  return file ? fread(buffer, 1, size, file->stream) : 0;
}

bool FileWrite(FileHandle file, const void* data, size_t size) {
  if (!file) return false;
  return fwrite(data, 1, size, file->stream) == size && !ferror(file->stream);
}

bool FileClose(FileHandle file) {
  if (!file) return true;
  const bool flushed = fflush(file->stream) == 0 && !ferror(file->stream);
  const bool closed = fclose(file->stream) == 0;
  delete file;
  return flushed && closed;
}

bool VolumeFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  if (!location) return false;
  struct statvfs info;
  if (statvfs(Utf8Path(location).c_str(), &info) != 0) return false;
  *freeBytes = static_cast<uint64_t>(info.f_bfree) * static_cast<uint64_t>(info.f_frsize);
  return true;
}

}  // namespace td::platform

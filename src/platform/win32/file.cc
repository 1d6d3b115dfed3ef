// Files on Windows: the wide C runtime open, 64-bit seeks and the volume's
// free space from GetDiskFreeSpaceExW.
#include "platform/file.h"

#include <stdio.h>
#include <windows.h>

namespace td::platform {

struct FileObject {
  FILE* stream;
};

namespace {

FileHandle Open(const tdchar* path, const wchar_t* mode) {
  if (!path) return nullptr;
  FILE* f = _wfopen(path, mode);
  return f ? new FileObject{f} : nullptr;
}

}  // namespace

FileHandle FileOpenRead(const tdchar* path) { return Open(path, L"rb"); }

FileHandle FileOpenWrite(const tdchar* path) { return Open(path, L"wb"); }

bool FileMeasure(FileHandle file, uint64_t* size) {
  if (!file || _fseeki64(file->stream, 0, SEEK_END) != 0) return false;
  const __int64 end = _ftelli64(file->stream);
  if (end < 0 || _fseeki64(file->stream, 0, SEEK_SET) != 0) return false;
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
  ULARGE_INTEGER callerFree, total, totalFree;
  if (!GetDiskFreeSpaceExW(location, &callerFree, &total, &totalFree)) return false;
  *freeBytes = totalFree.QuadPart;
  return true;
}

}  // namespace td::platform

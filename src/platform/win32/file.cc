// Files on Windows: the wide C runtime open, 64-bit seeks and the volume's
// free space from GetDiskFreeSpaceExW.
#include "platform/file_stream.h"

#include <stdio.h>
#include <windows.h>

namespace td::platform {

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

bool VolumeFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  ULARGE_INTEGER callerFree, total, totalFree;
  if (!GetDiskFreeSpaceExW(location, &callerFree, &total, &totalFree)) return false;
  *freeBytes = totalFree.QuadPart;
  return true;
}

}  // namespace td::platform

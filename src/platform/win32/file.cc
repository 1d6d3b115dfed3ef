// Files on Windows: the wide C runtime open (text files in text mode),
// 64-bit seeks and the volume's free space from GetDiskFreeSpaceExW (all of
// it, or the caller's); the file attributes for a path's kind, MoveFileExW
// and DeleteFileW for renames and removals.
#include "platform/file_stream.h"

#include <windows.h>
#include <stdio.h>

namespace td::platform {

namespace {

FileHandle Open(const tdchar* path, const wchar_t* mode) {
  if (!path) return nullptr;
  FILE* f = _wfopen(path, mode);
  return f ? new FileObject{f} : nullptr;
}

// The free bytes of the volume that holds `location`: all of them, and those
// left to the calling user. A null location is the current directory's volume.
bool FreeBytes(const tdchar* location, uint64_t* totalFree, uint64_t* callerFree) {
  ULARGE_INTEGER caller, total, totalFreeBytes;
  if (!GetDiskFreeSpaceExW(location, &caller, &total, &totalFreeBytes)) return false;
  *totalFree = totalFreeBytes.QuadPart;
  *callerFree = caller.QuadPart;
  return true;
}

}  // namespace

FileHandle FileOpenRead(const tdchar* path) { return Open(path, L"rb"); }

FileHandle FileOpenWrite(const tdchar* path) { return Open(path, L"wb"); }

FileHandle FileOpenReadText(const tdchar* path) { return Open(path, L"rt"); }

bool FileMeasure(FileHandle file, uint64_t* size) {
  if (!file || _fseeki64(file->stream, 0, SEEK_END) != 0) return false;
  const __int64 end = _ftelli64(file->stream);
  if (end < 0 || _fseeki64(file->stream, 0, SEEK_SET) != 0) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

bool VolumeFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  uint64_t callerFree;
  return FreeBytes(location, freeBytes, &callerFree);
}

bool CallerFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  uint64_t totalFree;
  return location && FreeBytes(location, &totalFree, freeBytes);
}

PathKind PathKindOf(const tdchar* path) {
  if (!path) return PathKind::kNone;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
  return PathKind::kFile;
}

bool RenameFile(const tdchar* from, const tdchar* to) {
  return from && to && MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const tdchar* path) { return path && DeleteFileW(path) != 0; }

}  // namespace td::platform

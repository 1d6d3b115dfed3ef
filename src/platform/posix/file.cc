// Files on POSIX: the UTF-16 path converted to UTF-8 (a text file's "\"
// separators made "/"), 64-bit positions through fseeko/ftello, and the
// volume's free blocks from statvfs (all of them, or those available to
// unprivileged users); stat, rename and unlink for a path's kind, renames and
// removals.
#include "platform/file_stream.h"

#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "platform/posix/path.h"
#include "platform/text.h"

namespace td::platform {

namespace {

FileHandle Open(const tdchar* path, const char* mode) {
  if (!path) return nullptr;
  FILE* f = fopen(WideToAnsi(path).c_str(), mode);
  return f ? new FileObject{f} : nullptr;
}

// The free bytes of the volume that holds `location`: all of them, and those
// left to the calling user.
bool FreeBytes(const tdchar* location, uint64_t* totalFree, uint64_t* callerFree) {
  if (!location) return false;
  struct statvfs info;
  if (statvfs(WideToAnsi(location).c_str(), &info) != 0) return false;
  const uint64_t blockBytes = static_cast<uint64_t>(info.f_frsize);
  *totalFree = static_cast<uint64_t>(info.f_bfree) * blockBytes;
  *callerFree = static_cast<uint64_t>(info.f_bavail) * blockBytes;
  return true;
}

}  // namespace

FileHandle FileOpenRead(const tdchar* path) { return Open(path, "rb"); }

FileHandle FileOpenWrite(const tdchar* path) { return Open(path, "wb"); }

// No line-end translation here: a "\r" stays in the line.
FileHandle FileOpenReadText(const tdchar* path) {
  if (!path) return nullptr;
  FILE* f = fopen(posix::PosixPath(path).c_str(), "r");
  return f ? new FileObject{f} : nullptr;
}

bool FileMeasure(FileHandle file, uint64_t* size) {
  static_assert(sizeof(off_t) == 8, "64-bit file offsets are needed");
  if (!file || fseeko(file->stream, 0, SEEK_END) != 0) return false;
  const off_t end = ftello(file->stream);
  if (end < 0 || fseeko(file->stream, 0, SEEK_SET) != 0) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

bool VolumeFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  uint64_t callerFree;
  return FreeBytes(location, freeBytes, &callerFree);
}

bool CallerFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  uint64_t totalFree;
  return FreeBytes(location, &totalFree, freeBytes);
}

PathKind PathKindOf(const tdchar* path) {
  struct stat info;
  if (!path || stat(WideToAnsi(path).c_str(), &info) != 0) return PathKind::kNone;
  if (S_ISREG(info.st_mode)) return PathKind::kFile;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

bool RenameFile(const tdchar* from, const tdchar* to) {
  return from && to && rename(WideToAnsi(from).c_str(), WideToAnsi(to).c_str()) == 0;
}

bool RemoveFile(const tdchar* path) { return path && unlink(WideToAnsi(path).c_str()) == 0; }

}  // namespace td::platform

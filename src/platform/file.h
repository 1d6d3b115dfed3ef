// Binary file streams opened from UTF-16 paths, with 64-bit sizes and
// failures reported; text files read line by line; the free space of a
// volume; what a path names, and files renamed and removed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace td::platform {

// An open file stream (the C runtime's buffered stream underneath).
using FileHandle = struct FileObject*;

// Opens an existing file for reading; null when it cannot be opened.
FileHandle FileOpenRead(const tdchar* path);
// Opens a file for writing, created or emptied; null when it cannot be opened.
FileHandle FileOpenWrite(const tdchar* path);
// Opens an existing file for reading as text, from a path written with "\"
// between its components (as the registered directories and the names
// appended to them give it); null when it cannot be opened. On Windows in
// text mode ("\r\n" arrives as "\n"); on POSIX every "\" of the path
// becomes "/" first and line ends are left as they are.
FileHandle FileOpenReadText(const tdchar* path);
// The file's size in bytes: seeks to the end, takes the position and seeks
// back to the start. False when any of the three steps fails.
bool FileMeasure(FileHandle file, uint64_t* size);
// Reads up to `size` bytes; fewer only at the end of the file or on an error.
size_t FileRead(FileHandle file, void* buffer, size_t size);
// Writes all `size` bytes; false on a short write or an error (a full disk
// may only show at FileClose, when the stream's buffer is written out).
bool FileWrite(FileHandle file, const void* data, size_t size);
// Reads the next line of a text file, or its next size - 1 bytes when it is
// longer, into `buffer` of `size` bytes, zero-terminated and keeping its line
// break; false at the end of the file.
bool FileReadLine(FileHandle file, char* buffer, int size);
// Writes out what is buffered and closes the file; false when writing out or
// closing failed (the file is closed in either case). Null does nothing and
// gives true.
bool FileClose(FileHandle file);

// The total free bytes of the volume that holds `location` (a directory, a
// drive such as "C:", or an existing file), including space reserved for
// others than the caller. False when the system cannot tell.
bool VolumeFreeBytes(const tdchar* location, uint64_t* freeBytes);
// The bytes free on the volume that holds the directory `location` which the
// calling user may still use (space reserved for others and quotas taken
// off). False for a null location and when the system cannot tell.
bool CallerFreeBytes(const tdchar* location, uint64_t* freeBytes);

// What a path names.
enum class PathKind { kNone, kFile, kDirectory, kOther };
// What is at `path` (links followed); kNone also when it cannot be looked at.
PathKind PathKindOf(const tdchar* path);
// Renames the file `from` to `to`, replacing a file already at `to`; false
// when it fails (Windows: also while another handle holds either open).
bool RenameFile(const tdchar* from, const tdchar* to);
// Removes the file at `path`; false when it fails.
bool RemoveFile(const tdchar* path);

}  // namespace td::platform

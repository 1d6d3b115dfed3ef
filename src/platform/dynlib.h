// Loading a library and finding its exports.
#pragma once

#include "platform/types.h"

namespace td::platform {

using LibraryHandle = void*;

// Loads a library through the system's search (a bare file name); null on failure.
LibraryHandle LoadLibraryByName(const tdchar* name);
// Loads a library from a full path; null on failure.
LibraryHandle LoadLibraryByPath(const tdchar* path);
// The export with the given ordinal (on POSIX see docs/platform-posix.md); null when absent.
void* FindExportByOrdinal(LibraryHandle library, int ordinal);
// The export with the given name; null when absent.
void* FindExportByName(LibraryHandle library, const char* name);
void UnloadLibrary(LibraryHandle library);

}  // namespace td::platform

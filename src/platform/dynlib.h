// Loading a library and finding its exports.
#pragma once

#include <string>

#include "platform/types.h"

namespace td::platform {

using LibraryHandle = void*;

// Loads a library through the system's search (a bare file name such as
// "TDUSER.DLL"); null on failure. On POSIX the name is mapped first
// (SharedObjectName).
LibraryHandle LoadLibraryByName(const tdchar* name);
// Loads a library from a full path; null on failure. On POSIX the path is
// mapped first (SharedObjectPath).
LibraryHandle LoadLibraryByPath(const tdchar* path);
// Loads the library `name` (a bare file name, mapped on POSIX as above) from
// the folder of the module that holds this code (TDAPI.dll, libtdapi.so);
// null when it is not there or the folder cannot be told.
LibraryHandle LoadLibraryBesideSelf(const tdchar* name);
// The export with the given ordinal; null when absent. On POSIX ordinal N is
// the exported C symbol "TdOrdinal<N>" (OrdinalSymbol).
void* FindExportByOrdinal(LibraryHandle library, int ordinal);
// The export with the given name; null when absent.
void* FindExportByName(LibraryHandle library, const char* name);
// Drops one load of the library; a null handle is ignored.
void UnloadLibrary(LibraryHandle library);
// The file of the loaded module (the program or a library) that holds
// `address`, as the system names it; empty when it cannot tell.
tdstring ModuleFileOf(const void* address);

#ifndef _WIN32
// POSIX mappings of Windows names (docs/platform-posix.md).
// "TDUSER.DLL" -> "libtduser.so": a last component ending in ".dll" (any
// case) is lower-cased, given the prefix "lib" and the suffix ".so".
std::string SharedObjectName(const std::string& fileName);
// Backslashes become slashes, then the last component is mapped as above.
std::string SharedObjectPath(const std::string& path);
// "TdOrdinal1" for ordinal 1.
std::string OrdinalSymbol(int ordinal);
#endif

}  // namespace td::platform

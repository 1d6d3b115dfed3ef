/*
 * Loads libraries, looks up their exports and unloads them, with a null library giving a null
 * export or no action.
 */
#include "platform/dynlib.h"

#include <windows.h>

namespace td::platform {

LibraryHandle LoadLibraryByName(const tdchar* name) { return LoadLibraryW(name); }

LibraryHandle LoadLibraryByPath(const tdchar* path) { return LoadLibraryW(path); }

// The ordinal travels in the low 16 bits of the name pointer, so it must lie within 1 to 65535.
void* FindExportByOrdinal(LibraryHandle library, int ordinal) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
}

void* FindExportByName(LibraryHandle library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadLibrary(LibraryHandle library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace td::platform

#include "platform/dynlib.h"

#include <windows.h>

#include <string>

namespace td::platform {

LibraryHandle LoadLibraryByName(const tdchar* name) { return LoadLibraryW(name); }

LibraryHandle LoadLibraryByPath(const tdchar* path) { return LoadLibraryW(path); }

LibraryHandle LoadLibraryBesideSelf(const tdchar* name) {
  tdstring path = ModuleFileOf(reinterpret_cast<const void*>(&LoadLibraryBesideSelf));
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == tdstring::npos) return nullptr;
  path.resize(slash + 1);
  path += name;
  return LoadLibraryW(path.c_str());
}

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

tdstring ModuleFileOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module))
    return tdstring();
  // A path longer than MAX_PATH is cut at the buffer's end: try larger ones.
  for (DWORD size = MAX_PATH;; size *= 2) {
    tdstring path(size, L'\0');
    const DWORD n = GetModuleFileNameW(module, &path[0], size);
    if (n == 0) return tdstring();
    if (n < size) return path.substr(0, n);
    if (size >= 32768) return tdstring();  // beyond the longest path Windows has
  }
}

}  // namespace td::platform

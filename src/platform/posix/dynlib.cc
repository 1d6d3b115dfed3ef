// Libraries on POSIX: shared objects through dlopen. Windows names are mapped
// ("TDUSER.DLL" -> "libtduser.so", backslashes -> slashes) and ordinal N is
// the C symbol "TdOrdinal<N>"; see docs/platform-posix.md.
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/text.h"

namespace td::platform {

namespace {

constexpr char kWindowsSuffix[] = ".dll";
// RTLD_NOW: a library with unresolved symbols fails to load here rather than
// at its first call. RTLD_LOCAL: its symbols do not leak into others.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EndsWithDll(const std::string& name) {
  constexpr size_t n = sizeof kWindowsSuffix - 1;
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Lower(name[name.size() - n + i]) != kWindowsSuffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string SharedObjectName(const std::string& fileName) {
  if (!EndsWithDll(fileName)) return fileName;
  std::string base = fileName.substr(0, fileName.size() - (sizeof kWindowsSuffix - 1));
  for (char& c : base) c = Lower(c);
  return "lib" + base + ".so";
}

std::string SharedObjectPath(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  size_t slash = p.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  return p.substr(0, start) + SharedObjectName(p.substr(start));
}

std::string OrdinalSymbol(int ordinal) {
  // snprintf rather than std::to_string: the latter's inline tables are
  // GNU-unique symbols, and one of those would make the library impossible
  // to unload with dlclose.
  char text[32];
  std::snprintf(text, sizeof text, "TdOrdinal%d", ordinal);
  return text;
}

LibraryHandle LoadLibraryByName(const tdchar* name) {
  std::string mapped = SharedObjectName(WideToAnsi(name));
  // A name with a slash would be a path, not a search.
  if (mapped.empty() || mapped.find('/') != std::string::npos) return nullptr;
  return dlopen(mapped.c_str(), kOpenFlags);
}

LibraryHandle LoadLibraryByPath(const tdchar* path) {
  std::string mapped = SharedObjectPath(WideToAnsi(path));
  if (mapped.empty()) return nullptr;
  // dlopen searches for a name without a slash; a path is taken as it stands.
  if (mapped.find('/') == std::string::npos) mapped = "./" + mapped;
  return dlopen(mapped.c_str(), kOpenFlags);
}

void* FindExportByOrdinal(LibraryHandle library, int ordinal) {
  if (!library) return nullptr;
  return dlsym(library, OrdinalSymbol(ordinal).c_str());
}

void* FindExportByName(LibraryHandle library, const char* name) {
  if (!library) return nullptr;
  return dlsym(library, name);
}

void UnloadLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

}  // namespace td::platform

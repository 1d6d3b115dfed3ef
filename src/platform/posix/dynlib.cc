// Libraries on POSIX: shared objects through dlopen. Windows names are mapped
// ("TDUSER.DLL" -> "libtduser.so", backslashes -> slashes) and ordinal N is
// the C symbol "TdOrdinal<N>"; see docs/platform-posix.md.
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/posix/path.h"
#include "platform/text.h"

namespace td::platform {

namespace {

constexpr char kWindowsSuffix[] = ".dll";
// RTLD_NOW: a library with unresolved symbols fails to load here rather than
// at its first call. RTLD_LOCAL: its symbols do not leak into others.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

// A name that is only the suffix has no base to map.
bool EndsWithDll(const std::string& name) {
  return name.size() > sizeof kWindowsSuffix - 1 &&
         posix::EndsWithIgnoringCase(name, kWindowsSuffix);
}

}  // namespace

std::string SharedObjectName(const std::string& fileName) {
  if (!EndsWithDll(fileName)) return fileName;
  std::string base = fileName.substr(0, fileName.size() - (sizeof kWindowsSuffix - 1));
  for (char& c : base) c = posix::AsciiLower(c);
  return "lib" + base + ".so";
}

std::string SharedObjectPath(const std::string& path) {
  const std::string p = posix::WithSlashes(path);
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

LibraryHandle LoadLibraryBesideSelf(const tdchar* name) {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&LoadLibraryBesideSelf), &self) || !self.dli_fname)
    return nullptr;
  const std::string file = self.dli_fname;
  const size_t slash = file.rfind('/');
  const std::string mapped = SharedObjectName(WideToAnsi(name));
  if (slash == std::string::npos || mapped.empty() || mapped.find('/') != std::string::npos)
    return nullptr;
  return dlopen((file.substr(0, slash + 1) + mapped).c_str(), kOpenFlags);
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

tdstring ModuleFileOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return tdstring();
  return AnsiToWide(info.dli_fname);
}

}  // namespace td::platform

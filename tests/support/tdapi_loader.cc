/*
 * Wraps the system loader of Windows and of Linux behind one interface, so that a test can load a
 * library by path, look up its exports and ask what the process already holds. A LoadedLibrary
 * owns one load, and its lookups give null once that load is gone. The free functions start from a
 * name or path instead and leave the load counts as they found them. On Linux a Windows file name
 * is first turned into the shared object's name.
 */
#include "support/tdapi_loader.h"

#ifdef _WIN32
#  include <windows.h>
#  include <objbase.h>
#else
#  include <dlfcn.h>
#endif

namespace td::test {

namespace {

#ifdef _WIN32
std::wstring WindowsPath(const std::string& path) {
  std::string p = path;
  // "/work/x.dll" becomes "Z:\work\x.dll" once the loop has turned the slashes.
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return std::wstring(p.begin(), p.end());
}
#else
// The same mapping as the library's: "TDUSER.DLL" -> "libtduser.so".
std::string SharedObjectName(const char* windowsName) {
  std::string name = windowsName;
  // Names of four characters or fewer, such as a bare ".dll", pass through unchanged.
  if (name.size() > 4) {
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (suffix == ".dll") {
      name = name.substr(0, name.size() - 4);
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      name = "lib" + name + ".so";
    }
  }
  return name;
}
#endif

}  // namespace

#ifdef _WIN32

LoadedLibrary::LoadedLibrary(const std::string& path)
    : handle_(LoadLibraryW(WindowsPath(path).c_str())) {}
LoadedLibrary::~LoadedLibrary() { Unload(); }
void* LoadedLibrary::ByName(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                 : nullptr;
}
void* LoadedLibrary::ByOrdinal(int ordinal) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(static_cast<WORD>(ordinal))));
}
void LoadedLibrary::Unload() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  // Clearing the handle lets the destructor run after an explicit Unload without releasing the
  // library a second time.
  handle_ = nullptr;
}

bool IsModuleLoaded(const char* windowsName) { return GetModuleHandleA(windowsName) != nullptr; }
bool IsPathLoaded(const std::string& path) {
  return GetModuleHandleW(WindowsPath(path).c_str()) != nullptr;
}
bool IsFoundByName(const char* windowsName) {
  HMODULE module = LoadLibraryA(windowsName);
  if (module) FreeLibrary(module);
  return module != nullptr;
}
void* ExportOfLoadedModule(const char* windowsName, const char* exportName) {
  // GetModuleHandle adds no reference, so there is nothing to free here.
  HMODULE module = GetModuleHandleA(windowsName);
  return module ? reinterpret_cast<void*>(GetProcAddress(module, exportName)) : nullptr;
}

// A single-threaded apartment: with a multithreaded one every thread of the
// process would belong to it implicitly, and no thread would be without COM.
ComApartment::ComApartment() {
  initialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}
ComApartment::~ComApartment() {
  // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize, while a failed
  // one must have none.
  if (initialised_) CoUninitialize();
}

#else

LoadedLibrary::LoadedLibrary(const std::string& path)
    : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
LoadedLibrary::~LoadedLibrary() { Unload(); }
void* LoadedLibrary::ByName(const char* name) const {
  // The null test matters because glibc takes a null handle as RTLD_DEFAULT and would search the
  // whole process.
  return handle_ ? dlsym(handle_, name) : nullptr;
}
// TDAPI resolves its ordinals itself; any other library exports ordinal N as
// the symbol TdOrdinal<N>.
void* LoadedLibrary::ByOrdinal(int ordinal) const {
  using Resolver = void* (*)(int);
  // When nothing is loaded this lookup and the one below both give null, so the result is null
  // too.
  if (auto resolver = reinterpret_cast<Resolver>(ByName("TdApiByOrdinal")))
    return resolver(ordinal);
  return ByName(("TdOrdinal" + std::to_string(ordinal)).c_str());
}
void LoadedLibrary::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

bool IsModuleLoaded(const char* windowsName) {
  void* handle = dlopen(SharedObjectName(windowsName).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  // RTLD_NOLOAD loads nothing, but a handle it returns still counts as a reference and has to be
  // closed.
  if (handle) dlclose(handle);
  return handle != nullptr;
}
bool IsPathLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}
bool IsFoundByName(const char* windowsName) {
  void* handle = dlopen(SharedObjectName(windowsName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) dlclose(handle);
  return handle != nullptr;
}
// The handle is closed at once: the library's own load keeps the module, so
// the export stays valid while the library holds it.
void* ExportOfLoadedModule(const char* windowsName, const char* exportName) {
  void* handle = dlopen(SharedObjectName(windowsName).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  void* found = dlsym(handle, exportName);
  dlclose(handle);
  return found;
}

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

#endif

}  // namespace td::test

// Loading the built library, or a fixture library, the way an application
// does: by path, exports bound by ordinal (GetProcAddress(MAKEINTRESOURCE(n))
// on Windows, TdApiByOrdinal on Linux).
#pragma once

#include <string>
#include <type_traits>

namespace td::test {

// A library loaded from a path for the lifetime of the object (or until
// Unload). Paths are the build's paths: on Windows a Linux path such as
// "/work/x.dll" is reached through Wine's drive Z:.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // The export with this name; null when absent.
  void* ByName(const char* name) const;
  // The export at this ordinal; null when absent. On Linux TDAPI's through
  // TdApiByOrdinal, any other library's as its symbol TdOrdinal<N>.
  void* ByOrdinal(int ordinal) const;
  // Drops this object's load of the library (FreeLibrary / dlclose).
  void Unload();

  // Typed lookup: ByOrdinal<int32_t TDAPI_CALL(void)>(402).
  template <class Fn>
  Fn* Ordinal(int ordinal) const {
    return reinterpret_cast<Fn*>(ByOrdinal(ordinal));
  }

 private:
  void* handle_ = nullptr;
};

// Binds the member `name` of a struct that holds a LoadedLibrary `library`
// to the export at `ordinal`, typed as the public header declares `name`.
#define TD_BIND(name, ordinal)                     \
  std::remove_pointer_t<decltype(&::name)>* name = \
      library.Ordinal<std::remove_pointer_t<decltype(&::name)>>(ordinal)

// Whether a library with this Windows file name ("TDUSER.DLL") is loaded in
// the process, on Linux as its shared object ("libtduser.so").
bool IsModuleLoaded(const char* windowsName);
// Whether the library at this path is loaded in the process.
bool IsPathLoaded(const std::string& path);
// Whether "TDUSER.DLL" would be found by the system's search from here.
// Loads and unloads it to find out, so call it only while nothing holds it.
bool IsFoundByName(const char* windowsName);
// An export of an already loaded library found by its Windows file name;
// null when the library is not loaded or has no such export.
void* ExportOfLoadedModule(const char* windowsName, const char* exportName);

// The test thread's COM apartment, single-threaded (Windows; nothing on
// Linux). Other threads of the test stay without COM.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  [[maybe_unused]] bool initialised_ = false;  // Windows only
};

}  // namespace td::test

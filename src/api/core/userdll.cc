#include "api/core/userdll.h"

#include "api/core/library.h"
#include "api/core/regdir.h"

namespace td {

namespace {

constexpr const tdchar* kUserDllName = TD_TEXT("TDUSER.DLL");
constexpr const tdchar* kUserDllUnderSystem = TD_TEXT("\\Bin\\TDUSER.DLL");
constexpr const tdchar* kSystemDirName = TD_TEXT("System");
// The fallback path, terminator included, must fit in a buffer of this many
// characters, the size the installation's own tools use for a directory.
constexpr size_t kPathCapacity = 256;

// "<registered System directory>\Bin\TDUSER.DLL", or null when the directory
// is not registered or the path would not fit.
platform::LibraryHandle LoadFromSystemDir() {
  tdchar path[kPathCapacity];
  if (ReadRegisteredDir(kSystemDirName, path, kPathCapacity) != kS_OK) return nullptr;
  size_t dir = TextLength(path);
  size_t suffix = TextLength(kUserDllUnderSystem);
  if (dir + suffix + 1 > kPathCapacity) return nullptr;
  for (size_t i = 0; i <= suffix; ++i) path[dir + i] = kUserDllUnderSystem[i];
  return platform::LoadLibraryByPath(path);
}

}  // namespace

CTdUserDllWrapper::~CTdUserDllWrapper() {
  if (!ProcessExiting()) Unload();  // at process exit the system unloads it
}

Result CTdUserDllWrapper::Load(IUserDll** out) {
  *out = nullptr;
  module_ = platform::LoadLibraryByName(kUserDllName);
  if (!module_) module_ = LoadFromSystemDir();
  // Last, the folder of the library itself: an application that loads
  // TDAPI.dll by path from another folder finds the extension installed
  // beside it.
  if (!module_) module_ = platform::LoadLibraryBesideSelf(kUserDllName);
  if (module_) {
    auto factory = reinterpret_cast<UserDllFactory>(
        platform::FindExportByOrdinal(module_, kUserDllFactoryOrdinal));
    if (factory) {
      factory(out);
      return kS_OK;
    }
  }
  Unload();
  return kE_FAIL;
}

void CTdUserDllWrapper::Unload() {
  platform::LibraryHandle module = module_;
  module_ = nullptr;
  platform::UnloadLibrary(module);
}

}  // namespace td

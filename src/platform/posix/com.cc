// Components on POSIX, the way Windows finds an in-process server: the class
// id names a shared object under HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32
// in the registry file; its DllGetClassObject gives an IClassFactory whose
// CreateInstance makes the object. The server stays loaded for the life of
// the process, as COM keeps it until the apartment ends. There are no
// apartments: creation works on any thread.
#include "platform/com.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/posix/registry_file.h"
#include "platform/text.h"
#include "platform/types.h"

namespace td::platform {

namespace {

// {00000001-0000-0000-C000-000000000046}
constexpr Guid kClassFactoryId = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// A path in the registry file: generous for any real installation path.
constexpr uint32_t kMaxServerPath = 4096;
constexpr int kCreateInstanceSlot = 3;  // IClassFactory: after the 3 IUnknown slots
constexpr int kReleaseSlot = 2;

using GetClassObjectFn = int32_t (*)(const Guid& clsid, const Guid& iid, void** out);
using CreateInstanceFn = int32_t (*)(void* factory, void* outer, const Guid& iid, void** out);
using ReleaseFn = uint32_t (*)(void* unknown);

void* Slot(void* object, int slot) { return (*static_cast<void***>(object))[slot]; }

// The key that names the class's server:
// "CLSID\{5A3C9E21-7B40-4D8E-9F12-3C6B8A0E4D57}\InprocServer32".
tdstring ServerKey(const Guid& g) {
  char text[80];
  std::snprintf(text, sizeof text,
                "CLSID\\{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\\InprocServer32",
                static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return AnsiToWide(text);
}

}  // namespace

int32_t CreateComponent(const Guid& clsid, const Guid& iid, void** out) {
  *out = nullptr;
  tdchar path[kMaxServerPath];
  if (posix::ReadRegistryString(posix::RegistryRoot::kClassesRoot, ServerKey(clsid).c_str(),
                                nullptr, path, kMaxServerPath) != RegistryStatus::kOk ||
      path[0] == u'\0') {
    return kClassNotRegistered;
  }
  void* server = dlopen(WideToAnsi(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!server) return kServerNotLoadable;
  auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(server, "DllGetClassObject"));
  if (!getClassObject) return kServerWithoutEntry;

  void* factory = nullptr;
  int32_t r = getClassObject(clsid, kClassFactoryId, &factory);
  if (r < 0 || !factory) return r < 0 ? r : kServerWithoutEntry;
  r = reinterpret_cast<CreateInstanceFn>(Slot(factory, kCreateInstanceSlot))(factory, nullptr, iid,
                                                                             out);
  reinterpret_cast<ReleaseFn>(Slot(factory, kReleaseSlot))(factory);
  if (r < 0) *out = nullptr;
  return r;
}

uint32_t ReleaseInterface(void* unknown) {
  return reinterpret_cast<ReleaseFn>(Slot(unknown, kReleaseSlot))(unknown);
}

}  // namespace td::platform

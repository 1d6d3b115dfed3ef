#include "platform/com.h"

#include <windows.h>
#include <objbase.h>

namespace td::platform {

static_assert(sizeof(Guid) == sizeof(GUID), "Guid must have GUID's layout");

namespace {
// In-process server, in-process handler and local server.
constexpr DWORD kClassContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
static_assert(kClassContext == 7, "class context 7");
}  // namespace

int32_t CreateComponent(const Guid& clsid, const Guid& iid, void** out) {
  *out = nullptr;
  HRESULT r = CoCreateInstance(reinterpret_cast<const CLSID&>(clsid), nullptr, kClassContext,
                               reinterpret_cast<const IID&>(iid), out);
  if (FAILED(r)) *out = nullptr;
  return r;
}

// Calls through the pointer unchecked, so it must not be null; the result is the count Release
// reports.
uint32_t ReleaseInterface(void* unknown) { return static_cast<IUnknown*>(unknown)->Release(); }

}  // namespace td::platform

// Local initialisation (ordinal 402), its counterpart (ordinal 218) and the
// end of an initialisation.
#include "api/core/handle_list.h"
#include "api/core/library.h"
#include "api/core/userdll.h"
#include "connection/link.h"
#include "platform/com.h"
#include "tdapi/tdapi.h"

namespace td {

void Uninitialise(bool releaseInterfaces) {
  LibraryState& lib = Library();
  CloseAllHandles();
  if (lib.extensionLoaded) {
    lib.extensionLoaded = 0;
    lib.extension = nullptr;  // dropped, never released: IUserDll has no IUnknown part
    ExtensionLoader().Unload();
  }
  if (!lib.initialised) return;
  lib.initialised = 0;
  if (lib.remoteMode) {
    if (CTCPClientLink* link = BuiltGlobalLink()) link->Disconnect();  // remoteMode stays
    return;
  }
  if (releaseInterfaces) {
    for (IControllerObject*& object : lib.subObjects) {
      if (IControllerObject* held = object) {
        object = nullptr;
        ReleaseSlot(held);
      }
    }
    if (IController* held = lib.controller) {
      lib.controller = nullptr;
      ReleaseSlot(held);
    }
    return;
  }
  for (IControllerObject*& object : lib.subObjects) object = nullptr;
  lib.controller = nullptr;
}

}  // namespace td

using td::Library;
using td::LibraryState;

// Only the call that raises the count to 1 does the work; the others report
// whether the library is fully initialised.
extern "C" TDAPI_EXPORT TDRESULT TDAPI_CALL InitLocal(void) {
  LibraryState& lib = Library();
  if (td::platform::AtomicIncrement(&lib.initCount) != 1) {
    return (lib.initialised && lib.extensionLoaded) ? td::kS_OK : td::kE_FAIL;
  }
  if (!lib.initialised) {
    void* controller = nullptr;
    if (td::platform::CreateComponent(td::kControllerClassId, td::kControllerInterfaceId,
                                      &controller) < 0) {
      td::platform::AtomicDecrement(&lib.initCount);
      return td::kE_FAIL;
    }
    lib.controller = static_cast<td::IController*>(controller);
    lib.remoteMode = 0;
    lib.initialised = 1;
  }
  if (lib.extensionLoaded) return td::kS_OK;
  // A failed load takes back the increment but keeps the controller: the
  // next call that raises the count to 1 only retries the extension.
  if (td::ExtensionLoader().Load(&lib.extension) < 0) {
    td::platform::AtomicDecrement(&lib.initCount);
    return td::kE_FAIL;
  }
  lib.extensionLoaded = 1;
  return td::kS_OK;
}

// Returns the new count; releases nothing.
extern "C" TDAPI_EXPORT int32_t TDAPI_CALL ReleaseLibrary(void) {
  return td::platform::AtomicDecrement(&Library().initCount);
}

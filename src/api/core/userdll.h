// The user-extension library (TDUSER.DLL) and its interface.
#pragma once

#include <cstdint>

#include "api/core/controller.h"
#include "platform/dynlib.h"
#include "platform/types.h"
#include "tdapi/tdapi.h"

namespace td {

// The extension's interface: an object whose first member points to its table
// of operations. Slot N (counted from 0) is called as
// `Result TDAPI_CALL op(IUserDll* self, args...)`, the object always first.
// There is no IUnknown part: the library never adds or drops references and
// never releases the object.
struct IUserDll {
  void* const* table;
};

constexpr int kUserDllSlotCount = 50;  // slots 0 to 49 are used

// Calls slot `Slot` of the extension's interface with the object first.
template <int Slot, class Ret = int32_t, class... Args>
Ret CallUserSlot(IUserDll* object, Args... args) {
  static_assert(Slot >= 0 && Slot < kUserDllSlotCount, "IUserDll has slots 0 to 49");
  return CallSlot<Slot, Ret>(object, args...);
}

// The extension's factory, its export at ordinal 1: stores the interface at
// the address it is given. Its result is not used.
using UserDllFactory = int32_t(TDAPI_CALL*)(IUserDll** out);
constexpr int kUserDllFactoryOrdinal = 1;

// Loads and unloads the user-extension library; holds at most one module.
class CTdUserDllWrapper {
 public:
  constexpr CTdUserDllWrapper() = default;
  // Unloads the module if one is held.
  virtual ~CTdUserDllWrapper();
  CTdUserDllWrapper(const CTdUserDllWrapper&) = delete;
  CTdUserDllWrapper& operator=(const CTdUserDllWrapper&) = delete;

  // Sets *out to null, loads "TDUSER.DLL" by name, else from the registered
  // "System" directory + "\Bin\TDUSER.DLL", else from the library's own
  // folder, and calls its ordinal-1 factory with `out`: S_OK whatever the
  // factory stored. E_FAIL, with no module held, when no library exporting
  // ordinal 1 was found.
  Result Load(IUserDll** out);
  // Unloads the module if one is held and forgets it.
  void Unload();
  bool holdsModule() const { return module_ != nullptr; }

 private:
  platform::LibraryHandle module_ = nullptr;
};

}  // namespace td

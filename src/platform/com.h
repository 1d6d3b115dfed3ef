// Creating a component by class and interface identifier.
#pragma once

#include <cstdint>

namespace td::platform {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// Results of a failed creation on POSIX, with their Windows values.
constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154u);  // REGDB_E_CLASSNOTREG
constexpr int32_t kServerNotLoadable = static_cast<int32_t>(0x800401F8u);   // CO_E_DLLNOTFOUND
constexpr int32_t kServerWithoutEntry = static_cast<int32_t>(0x800401F9u);  // CO_E_ERRORINDLL

// Creates the component of class `clsid` and asks it for `iid`; on Windows
// CoCreateInstance with class context 7 (the caller must have initialised
// COM on this thread), on POSIX the in-process server that the registry names
// for the class. Returns the HRESULT; *out is set on success, null otherwise.
int32_t CreateComponent(const Guid& clsid, const Guid& iid, void** out);

// The IUnknown Release of a component interface (slot 2); returns its count.
uint32_t ReleaseInterface(void* unknown);

}  // namespace td::platform

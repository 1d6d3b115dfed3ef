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

// Creates the component of class `clsid` and asks it for `iid`; on Windows
// CoCreateInstance with class context 7, on POSIX the in-process server that
// the registry names for the class. Returns the HRESULT; *out is set on success.
int32_t CreateComponent(const Guid& clsid, const Guid& iid, void** out);

// The IUnknown Release of a component interface (slot 2).
uint32_t ReleaseInterface(void* unknown);

}  // namespace td::platform

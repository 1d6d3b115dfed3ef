// The controller's COM component as the library sees it: interfaces called
// by slot number, counted from the start of their tables (0-2 are IUnknown).
#pragma once

#include <cstdint>

#include "platform/com.h"
#include "tdapi/tdapi.h"

namespace td {

// {5A3C9E21-7B40-4D8E-9F12-3C6B8A0E4D57}
constexpr platform::Guid kControllerClassId = {
    0x5A3C9E21, 0x7B40, 0x4D8E, {0x9F, 0x12, 0x3C, 0x6B, 0x8A, 0x0E, 0x4D, 0x57}};
// {C2817F4B-0E95-4A3D-B6C8-71D4E2F09A36}
constexpr platform::Guid kControllerInterfaceId = {
    0xC2817F4B, 0x0E95, 0x4A3D, {0xB6, 0xC8, 0x71, 0xD4, 0xE2, 0xF0, 0x9A, 0x36}};

// A COM interface: an object whose first member points to its table of
// slots (the table's entries are the slot functions).
struct ComInterface {
  void* const* table;
};
struct IController : ComInterface {};
struct IControllerObject : ComInterface {};

// Calls slot `Slot` of an object whose first member is its table of slots,
// with the object as first argument, and returns the slot's result (by
// default a 32-bit one).
template <int Slot, class Ret = int32_t, class Interface, class... Args>
Ret CallSlot(Interface* object, Args... args) {
  using Fn = Ret(TDAPI_CALL*)(Interface*, Args...);
  return reinterpret_cast<Fn>(object->table[Slot])(object, args...);
}

// Release (slot 2) of a COM interface.
template <class Interface>
uint32_t ReleaseSlot(Interface* object) {
  using Fn = uint32_t(TDAPI_CALL*)(Interface*);
  return reinterpret_cast<Fn>(object->table[2])(object);
}

}  // namespace td

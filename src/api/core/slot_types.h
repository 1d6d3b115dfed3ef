// The C types each controller slot receives, taken from the export table, so
// that a pattern which hands a slot anything else fails to compile.
#pragma once

#include <cstdint>
#include <type_traits>

#include "api/core/controller.h"
#include "api/core/row_codes.h"

namespace td {

// ControllerSlot<N>::type is void(argument types after the interface pointer).
template <int Slot>
struct ControllerSlot;  // not defined: the library calls no such slot
template <int Slot>
struct ObjectSlot;

#define TD_CONTROLLER_SLOT(slot, signature) \
  template <>                               \
  struct ControllerSlot<slot> {             \
    using type = signature;                 \
  };
#define TD_OBJECT_SLOT(slot, signature) \
  template <>                           \
  struct ObjectSlot<slot> {             \
    using type = signature;             \
  };
#include "controller_slots.inc"

// Calls IController slot `Slot`, checking the arguments against the table.
template <int Slot, class... Args>
int32_t SlotCall(IController* controller, Args... args) {
  static_assert(std::is_same_v<typename ControllerSlot<Slot>::type, void(Args...)>,
                "the slot receives other types than the export table says");
  return CallSlot<Slot>(controller, args...);
}

// Calls IControllerObject slot `Slot`, checking the arguments against the table.
template <int Slot, class... Args>
int32_t ObjectSlotCall(IControllerObject* object, Args... args) {
  static_assert(std::is_same_v<typename ObjectSlot<Slot>::type, void(Args...)>,
                "the object's slot receives other types than the export table says");
  return CallSlot<Slot>(object, args...);
}

}  // namespace td

// A stand-in IController for the pattern tests: every slot the library calls
// records its number and arguments and answers with a programmable result.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "api/core/slot_types.h"
#include "controller_slot_counts.h"

namespace td::test {

// Every slot the library calls, from the export table.
constexpr int kSlotTableSize = TD_CONTROLLER_SLOT_COUNT;

struct SlotCall {
  int slot;
  std::vector<intptr_t> args;
};

class FakeController {
 public:
  FakeController();
  IController* get() { return &iface_; }

  std::vector<SlotCall> calls;
  int32_t result = 0;
  // Runs inside the slot, before it returns; may write through the arguments.
  std::function<int32_t(const std::vector<intptr_t>& args)> behaviour;

  static FakeController* current;

 private:
  void* table_[kSlotTableSize] = {};
  IController iface_{};
};

template <class T>
intptr_t ToWord(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<intptr_t>(v);
  else
    return static_cast<intptr_t>(v);
}

template <int Slot, class Sig>
struct FakeSlot;
template <int Slot, class... A>
struct FakeSlot<Slot, void(A...)> {
  static int32_t TDAPI_CALL Fn(IController*, A... a) {
    FakeController* f = FakeController::current;
    f->calls.push_back({Slot, {ToWord(a)...}});
    return f->behaviour ? f->behaviour(f->calls.back().args) : f->result;
  }
};

inline FakeController* FakeController::current = nullptr;

// A recording slot in the table for each slot of the export table; the
// library calls no other (api/core/slot_types.h).
inline FakeController::FakeController() {
#define TD_CONTROLLER_SLOT(slot, signature) \
  table_[slot] = reinterpret_cast<void*>(&FakeSlot<slot, ControllerSlot<slot>::type>::Fn);
#include "controller_slots.inc"
  iface_.table = table_;  // COM layout: the object's first word is its table's address
  current = this;
}

}  // namespace td::test

// A stand-in IController for the pattern tests: every slot the library calls
// records its number and arguments and answers with a programmable result.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/core/slot_types.h"

namespace td::test {

constexpr int kFirstSlot = 3;
constexpr int kSlotTableSize = 150;  // the library calls slots up to 149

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

template <std::size_t... I>
void FillSlots(void** table, std::index_sequence<I...>) {
  ((table[I + kFirstSlot] = reinterpret_cast<void*>(
        &FakeSlot<int(I) + kFirstSlot, typename ControllerSlot<int(I) + kFirstSlot>::type>::Fn)),
   ...);
}

inline FakeController* FakeController::current = nullptr;

inline FakeController::FakeController() {
  FillSlots(table_, std::make_index_sequence<kSlotTableSize - kFirstSlot>{});
  iface_.table = table_;  // COM layout: the object's first word is its table's address
  current = this;
}

}  // namespace td::test

// The forwarding exports of the user extension: each passes its arguments
// unchanged to one IUserDll slot and returns the slot's answer, or answers
// without calling anything while no extension interface is held. They never
// look at the lifecycle state, and take no lock.
#pragma once

#include <cstdint>

#include "api/core/library.h"
#include "api/core/userdll.h"

namespace td {

// Slot `Slot`'s 32-bit answer, or `Absent` without extension.
template <int Slot, int32_t Absent, class... Args>
int32_t ForwardValue(Args... args) {
  IUserDll* ext = Library().extension;
  return ext ? CallUserSlot<Slot, int32_t>(ext, args...) : Absent;
}

// Calls slot `Slot`, which answers nothing; without extension nothing happens.
template <int Slot, class... Args>
void ForwardNone(Args... args) {
  if (IUserDll* ext = Library().extension) CallUserSlot<Slot, void>(ext, args...);
}

// Slot `Slot`'s text, or null without extension.
template <int Slot>
const tdchar* ForwardText(const tdchar* text) {
  IUserDll* ext = Library().extension;
  return ext ? CallUserSlot<Slot, const tdchar*>(ext, text) : nullptr;
}

// Slot `Slot` with a UTF-16 output buffer last. Without extension the
// buffer holds an empty text (when there is a buffer) and the answer is 1.
template <int Slot>
int32_t ForwardEmptyText(int32_t a1, int32_t a2, tdchar* buffer) {
  if (IUserDll* ext = Library().extension) return CallUserSlot<Slot, int32_t>(ext, a1, a2, buffer);
  if (buffer) buffer[0] = 0;
  return 1;
}

}  // namespace td

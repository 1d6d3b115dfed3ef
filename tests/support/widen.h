// How the recording fixtures log an argument: every value widened to 64 bits
// (signed integers sign-extended, unsigned ones and pointers zero-extended,
// a double as its bit pattern) and, for pointers, the address itself for
// scripted writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace td::fixture {

template <class T>
int64_t Widen(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(value));
  } else if constexpr (std::is_same_v<T, double>) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  } else {
    return static_cast<int64_t>(value);
  }
}

template <class T>
void* AsPointer(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return const_cast<void*>(reinterpret_cast<const volatile void*>(value));
  } else {
    return nullptr;
  }
}

}  // namespace td::fixture

// Calling an exported function of any signature with one machine word per
// argument: what a caller that learns the signature from a descriptor row at
// run time (the tests' table walks, tdctl) needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "tdapi/tdapi.h"

namespace td {

// A word converted to the declared parameter type.
template <class P>
P FromWord(intptr_t w) {
  if constexpr (std::is_pointer_v<P>)
    return reinterpret_cast<P>(w);
  else
    return static_cast<P>(w);
}

template <class R, class... P, std::size_t... I>
int32_t CallWithWords(R(TDAPI_CALL* fn)(P...), const intptr_t* w, std::index_sequence<I...>) {
  return static_cast<int32_t>(fn(FromWord<P>(w[I])...));
}

// Calls `fn` with words[0 .. number of parameters) and returns its result as 32 bits.
template <class R, class... P>
int32_t CallWithWords(R(TDAPI_CALL* fn)(P...), const intptr_t* words) {
  return CallWithWords(fn, words, std::index_sequence_for<P...>{});
}

}  // namespace td

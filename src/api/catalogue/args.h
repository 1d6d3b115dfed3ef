// Picking arguments out of a pattern's parameter pack by position.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/types.h"

namespace td::args {

// The type of argument I of the pack.
template <std::size_t I, class... A>
using At = std::tuple_element_t<I, std::tuple<A...>>;

// Position of the first writable text buffer (tdchar*) in the pack.
template <class... A>
constexpr std::size_t TextBufferIndex() {
  constexpr bool is[] = {std::is_same_v<A, tdchar*>..., false};
  for (std::size_t i = 0; i < sizeof...(A); ++i)
    if (is[i]) return i;
  return sizeof...(A);
}

// Calls f with the elements of t at the positions I...
template <std::size_t... I, class F, class Tuple>
decltype(auto) CallPicked(F&& f, Tuple&& t, std::index_sequence<I...>) {
  return f(std::get<I>(t)...);
}

// The index sequence 0 .. N-1 without position Skip.
template <std::size_t Skip, std::size_t... I>
constexpr auto WithoutIndex(std::index_sequence<I...>) {
  return std::index_sequence<(I < Skip ? I : I + 1)...>{};
}

// The index sequence I... with position P taken from N and P + 1 from N + 1:
// the tuple of the arguments followed by two replacements.
template <std::size_t P, std::size_t N, std::size_t... I>
constexpr auto ReplaceTextBuffer(std::index_sequence<I...>) {
  return std::index_sequence<(I == P ? N : I == P + 1 ? N + 1 : I)...>{};
}

}  // namespace td::args

// Catalogue patterns that hand the caller's arguments to the slot, passed
// through, without cap, reordered or with a fixed argument added. Each
// pattern has a local part (the slot call, given the controller) and the
// exported form, which follows the dispatch rule with the remote hook.
#pragma once

#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "api/catalogue/args.h"
#include "api/core/dispatch.h"
#include "api/core/remote_branch.h"
#include "api/core/slot_types.h"

namespace td {

// Local part: the slot receives the arguments unchanged and in order.
template <int Slot, class... A>
Result PlainLocal(IController* c, A... a) {
  return SlotCall<Slot>(c, a...);
}

// Local part of (…, buf, cap, &cnt): stores cap through &cnt, then calls the
// slot with (…, buf, &cnt); the slot reads the size there and replaces it.
template <int Slot, class... A>
Result CountPresetLocal(IController* c, A... a) {
  constexpr std::size_t n = sizeof...(A);
  static_assert(n >= 3, "count preset ends in buf, cap, &cnt");
  static_assert(std::is_same_v<args::At<n - 2, A...>, int32_t> &&
                std::is_same_v<args::At<n - 1, A...>, int32_t*>);
  std::tuple<A...> t(a...);
  *std::get<n - 1>(t) = std::get<n - 2>(t);
  return args::CallPicked([c](auto... picked) { return SlotCall<Slot>(c, picked...); }, t,
                          args::WithoutIndex<n - 2>(std::make_index_sequence<n - 1>{}));
}

// Local part of (…, rec<16>): the record reaches the slot by value, as its
// four 32-bit words in memory order.
template <int Slot, class... A>
Result RecordByValueLocal(IController* c, A... a) {
  constexpr std::size_t n = sizeof...(A);
  static_assert(std::is_same_v<args::At<n - 1, A...>, const void*>);
  std::tuple<A...> t(a...);
  int32_t w[4];
  std::memcpy(w, std::get<n - 1>(t), sizeof w);
  return args::CallPicked(
      [c, &w](auto... lead) { return SlotCall<Slot>(c, lead..., w[0], w[1], w[2], w[3]); }, t,
      std::make_index_sequence<n - 1>{});
}

// Local part of (buf, count): the slot receives (count, buf).
template <int Slot>
Result SwappedLocal(IController* c, void* buf, int32_t count) {
  return SlotCall<Slot>(c, count, buf);
}

// The exported forms: dispatch rule, local part, remote hook with the
// function's own arguments.
template <int Slot, int Code, class... A>
Result Plain(A... a) {
  return Dispatch([&](IController* c) { return PlainLocal<Slot>(c, a...); },
                  [&] { return RemoteCommand<Code>(a...); });
}

template <int Slot, int Code, class... A>
Result CountPreset(A... a) {
  return Dispatch([&](IController* c) { return CountPresetLocal<Slot>(c, a...); },
                  [&] { return RemoteCommand<Code>(a...); });
}

template <int Slot, int Code, class... A>
Result RecordByValue(A... a) {
  return Dispatch([&](IController* c) { return RecordByValueLocal<Slot>(c, a...); },
                  [&] { return RemoteCommand<Code>(a...); });
}

template <int Slot, int Code>
Result Swapped(void* buf, int32_t count) {
  return Dispatch([&](IController* c) { return SwappedLocal<Slot>(c, buf, count); },
                  [&] { return RemoteCommand<Code>(buf, count); });
}

// A fixed-argument variant: exactly `target` called with First in front of
// the caller's arguments, in both modes.
template <int32_t First, class R, class... T, class... A>
R WithFirst(R(TDAPI_CALL* target)(int32_t, T...), A... a) {
  return target(First, a...);
}

// The variant (x, y, count, b, c) of (x, y, count, b, c, b + 1).
template <class R>
R WithNextOfFourth(R(TDAPI_CALL* target)(const void*, const void*, int32_t, int32_t, int32_t,
                                         int32_t),
                   const void* x, const void* y, int32_t count, int32_t b, int32_t c) {
  // Wraps like the 32-bit addition of the controller's own callers.
  const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(b) + 1u);
  return target(x, y, count, b, c, next);
}

}  // namespace td

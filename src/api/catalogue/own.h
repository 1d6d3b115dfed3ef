// The catalogue functions with rules of their own. The generated exports call
// OwnRule<ordinal>::Call<slot, command>(arguments), slot and command taken
// from the export table.
#pragma once

#include <cstdint>

#include "api/catalogue/text.h"
#include "api/core/dispatch.h"
#include "api/core/remote_branch.h"
#include "api/core/slot_types.h"
#include "api/core/userdll.h"

namespace td {

// The longest text that ordinal 323 passes on (and that 326 reports).
constexpr int32_t kLongestCommandText = 8192;
// What 323 answers for a longer text, in both modes.
constexpr Result kTextTooLong = 111;
// 325's component value from which the feature counts as present.
constexpr int32_t kFeatureThreshold = 0x4000;

// True when text has more than `limit` characters; reads at most limit + 1.
inline bool LongerThan(const tdchar* text, int32_t limit) {
  if (!text) return false;
  for (int32_t i = 0; i <= limit; ++i)
    if (text[i] == 0) return false;
  return true;
}

template <int Ordinal>
struct OwnRule;

// 228 (text, tbuf, cap): the extension translates the text; the answer is
// copied cut to cap characters and terminated. A null answer is E_FAIL.
template <>
struct OwnRule<228> {
  template <int Slot, int Code>
  static Result Call(const tdchar* text, tdchar* tbuf, int32_t cap) {
    return DispatchExtension(
        [&](IUserDll* ext) {
          const tdchar* t = CallUserSlot<Slot, const tdchar*>(ext, text);
          if (!t) return kE_FAIL;
          const size_t length = TextLength(t);
          int32_t m = cap;  // the text and its terminator, or cap if that is smaller
          if (cap > 0 && length + 1 < static_cast<size_t>(cap))
            m = static_cast<int32_t>(length + 1);
          CopyPadded(tbuf, m, t, length + 1);
          return kS_OK;
        },
        [&] { return RemoteCommand<Code>(text, tbuf, cap); });
  }
};

// 367 (tbuf, cap, &i32, tbuf, cap): the five arguments go to the extension.
template <>
struct OwnRule<367> {
  template <int Slot, int Code>
  static Result Call(tdchar* b1, int32_t cap1, int32_t* value, tdchar* b2, int32_t cap2) {
    return DispatchExtension(
        [&](IUserDll* ext) { return CallUserSlot<Slot, Result>(ext, b1, cap1, value, b2, cap2); },
        [&] { return RemoteCommand<Code>(b1, cap1, value, b2, cap2); });
  }
};

// 323 (text): a text longer than kLongestCommandText is refused with 111
// before either branch; locally the slot's own result is replaced by the
// sign of the value it reports.
template <>
struct OwnRule<323> {
  template <int Slot, int Code>
  static Result Call(const tdchar* text) {
    if (!Library().Initialised()) return kE_FAIL;
    if (LongerThan(text, kLongestCommandText)) return kTextTooLong;
    return Dispatch(
        [&](IController* c) {
          int32_t v = 0;
          SlotCall<Slot>(c, text, &v);
          return v >= 0 ? kS_OK : kE_FAIL;
        },
        [&] { return RemoteCommand<Code>(text); });
  }
};

// 325 (&i32): remote mode goes to the host even when uninitialised; locally
// the output becomes 1 when the component's value reaches the threshold.
template <>
struct OwnRule<325> {
  template <int Slot, int Code>
  static Result Call(int32_t* present) {
    LibraryState& lib = Library();
    if (lib.Remote()) return RemoteCommand<Code>(present);
    *present = 0;
    if (!lib.Initialised() || !lib.controller) return kE_FAIL;
    int32_t v = 0;
    const Result r = SlotCall<Slot>(lib.controller, &v);
    if (r == kS_OK) *present = v >= kFeatureThreshold ? 1 : 0;
    return r;
  }
};

// 326 (&i32): reports kLongestCommandText once initialised, in both modes,
// without reaching the controller or the host.
template <>
struct OwnRule<326> {
  template <int Slot, int Code>
  static Result Call(int32_t* longest) {
    if (!Library().Initialised()) return kE_FAIL;
    *longest = kLongestCommandText;
    return kS_OK;
  }
};

// 355: E_FAIL in every state.
template <>
struct OwnRule<355> {
  template <int Slot, int Code>
  static Result Call() {
    return kE_FAIL;
  }
};

}  // namespace td

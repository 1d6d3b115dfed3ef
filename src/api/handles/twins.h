// The handle twins: ordinal 1000 + N makes N's remote call on the
// connection of a handle. The generated twins call Twin<command> or, for the
// few with a rule of their own, TwinRule<twin ordinal>::Call<command>.
#pragma once

#include <cstdint>

#include "api/catalogue/own.h"
#include "api/core/handle_list.h"
#include "api/core/library.h"
#include "api/core/remote_branch.h"
#include "api/remote/retry_adapters.h"
#include "tdapi/tdapi.h"

namespace td {

// The twin rule: a handle the list holds gets the command with N's
// arguments on its own connection; any other handle E_FAIL. The handle is
// looked up under libraryLock, the command runs after the lock was left, on
// the connection held for the call. The library's own state (initialised,
// remoteMode) does not matter.
template <int Code, class... A>
Result Twin(TDLINK handle, A... a) {
  HeldLink link(handle);
  if (!link) return kE_FAIL;
  return LinkCommand<Code>(*link, a...);
}

template <int TwinOrdinal>
struct TwinRule;

// 1323: a text too long for 323 is refused before anything else.
template <>
struct TwinRule<1323> {
  template <int Code>
  static Result Call(TDLINK handle, const tdchar* text) {
    if (LongerThan(text, kLongestCommandText)) return kTextTooLong;
    return Twin<Code>(handle, text);
  }
};

// 1326: 326's answer; the handle is not looked at.
template <>
struct TwinRule<1326> {
  template <int Code>
  static Result Call(TDLINK /*handle*/, int32_t* longest) {
    if (!Library().Initialised()) return kE_FAIL;
    *longest = kLongestCommandText;
    return kS_OK;
  }
};

// 1411, 1412, 1432: the library-wide function, heard on this handle's
// connection through the matching adapter.
template <class Fn, void (*Use)(CTCPClientLink&, Fn)>
struct CallbackTwin {
  template <int Code>
  static Result Call(TDLINK handle, Fn fn) {
    HeldLink link(handle);
    if (!link) return kE_FAIL;
    Use(*link, fn);
    return kS_OK;
  }
};

template <>
struct TwinRule<1411> : CallbackTwin<TdRetryingFn, &UseRetrying> {};
template <>
struct TwinRule<1412> : CallbackTwin<TdRetriedFn, &UseRetried> {};
template <>
struct TwinRule<1432> : CallbackTwin<TdConfirmRetryFn, &UseConfirmRetry> {};

}  // namespace td

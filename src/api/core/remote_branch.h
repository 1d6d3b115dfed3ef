// The remote branch of every catalogue function: one hook for all of them,
// on globalLink; the handle twins use the same call on their own connection.
#pragma once

#include <cstdint>

#include "api/core/library.h"
#include "api/core/row_codes.h"
#include "connection/link.h"
#include "platform/types.h"

namespace td {

// Command `Code` with the calling function's arguments on `link`, or the
// alarm receiver registration / removal on its receiver table; the result of
// the host (or of the table).
template <int Code, class... Args>
Result LinkCommand(CTCPClientLink& link, Args... args) {
  if constexpr (Code == kRemoteAlarmRegister) {
    return link.RegisterAlarmReceiver(args...);
  } else if constexpr (Code == kRemoteAlarmUnregister) {
    return link.UnregisterAlarmReceiver(static_cast<uint32_t>(args)...);
  } else {
    static_assert(Code > 0 && Code <= 0xFFFF, "a function without a remote branch sends nothing");
    return link.Cmd<static_cast<uint16_t>(Code)>(args...);
  }
}

// Sends command `Code` with the function's arguments over globalLink and
// returns the command's result (E_FAIL when the transport failed).
template <int Code, class... Args>
Result RemoteCommand(Args... args) {
  return LinkCommand<Code>(GlobalLink(), args...);
}

}  // namespace td

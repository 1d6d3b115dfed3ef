// The remote branch of every catalogue function: one hook for all of them.
#pragma once

#include "platform/types.h"

namespace td {

// Codes that are not command codes: the remote branches of ordinals 39 and 40
// (alarm receiver registration on the connection), and "no remote branch".
constexpr int kRemoteAlarmRegister = -2;
constexpr int kRemoteAlarmUnregister = -3;
constexpr int kNoRemote = -1;

// Sends command `Code` with the function's arguments over the library's
// connection and returns the command's result; E_FAIL until the connection
// layer provides the marshalling methods.
template <int Code, class... Args>
Result RemoteCommand(Args... /*args*/) {
  return kE_FAIL;
}

}  // namespace td

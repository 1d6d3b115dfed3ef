// Remote mode for a benchmark: InitRemote, made to work on a machine without
// a user-extension library of its own.
#pragma once

#include <cstdint>

#include "tdapi/tdapi.h"

namespace td::bench {

using InitRemoteFn = int32_t(TDAPI_CALL*)(const TDCHAR* host, int32_t timeoutMs);

// Calls `init` for `host` (dotted ASCII); when that fails, loads the
// reference user-extension library at the build path `standInPath` (it stays loaded
// for the rest of the process) and calls `init` once more. True when remote
// mode is on.
bool OpenRemoteWithStandIn(InitRemoteFn init, const char* host, int32_t timeoutMs,
                           const char* standInPath);

}  // namespace td::bench

// A socket's close that waits for unsent data for a while.
#pragma once

#include "platform/socket.h"

namespace td::platform {

// SO_LINGER on with `seconds`: a later CloseSocket waits up to that long for
// unsent data to leave. 0 or -1.
int SetLinger(SocketHandle s, int seconds);

}  // namespace td::platform

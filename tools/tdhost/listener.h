// A stream socket that listens on one address and port of this machine.
#pragma once

#include <cstdint>

#include "platform/socket.h"
#include "transport/status.h"

namespace tdhost {

// Creates a socket that reuses its address, binds it to `address`:`port`
// (port 0: any) and listens on it. TCP_OK and the socket in `*out`, or the
// status of the step that failed (TCP_FAILED when the system names none),
// the system's socket error in `*socketError` when asked for, and no socket
// left open.
td::Status ListenOn(uint32_t address, uint16_t port, td::platform::SocketHandle* out,
                    int* socketError = nullptr);

}  // namespace tdhost

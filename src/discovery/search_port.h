// The listening ports of the LAN search: 1000 ports from 8001 upward, one
// chosen at random for each attempt by a generator of the library's own
// (the application's rand() sequence stays untouched).
#pragma once

#include <cstdint>

#include "platform/socket.h"

namespace td {

constexpr uint16_t kSearchFirstPort = 8001;
constexpr int kSearchPortCount = 1000;

// A port of the range, at random.
uint16_t RandomSearchPort();

// Binds `listener` to any local address on `port`, or, while the port is in
// use, on the next ports of the range in turn (after the last comes the
// first). The port bound in *bound; false when no port of the range could be
// bound or another failure occurred.
bool BindSearchListener(platform::SocketHandle listener, uint16_t port, uint16_t* bound);

}  // namespace td

// The address this machine names when it asks others to connect back to it.
#pragma once

#include <cstdint>

#include "platform/socket.h"

namespace td::platform {

// The first IPv4 address of this machine that is not a loopback address
// (127.0.0.0/8), in network byte order; a loopback address only when the
// machine has no other. False when no IPv4 address can be found at all.
bool LocalIPv4Address(uint32_t* address);

// Whether `address` (network byte order) lies in 127.0.0.0/8.
inline bool IsLoopbackIPv4(uint32_t address) {
  return (reinterpret_cast<const unsigned char*>(&address)[0]) == 127;
}

}  // namespace td::platform

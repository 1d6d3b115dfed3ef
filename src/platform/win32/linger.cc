/*
 * Turns lingering on for a socket and reduces setsockopt's outcome to 0 or -1, leaving the error
 * with Winsock.
 */
#include "platform/linger.h"

#include <winsock2.h>

namespace td::platform {

int SetLinger(SocketHandle s, int seconds) {
  linger l;
  l.l_onoff = 1;
  l.l_linger = static_cast<u_short>(seconds);
  return setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l),
                    sizeof l) == 0
             ? 0
             : -1;
}

}  // namespace td::platform

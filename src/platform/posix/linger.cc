/*
 * Makes a later close of the socket linger up to the given seconds; failure leaves errno, mapped,
 * as the last socket error.
 */
#include "platform/linger.h"

#include <errno.h>
#include <sys/socket.h>

#include "platform/posix/event_object.h"

namespace td::platform {

int SetLinger(SocketHandle s, int seconds) {
  linger l;
  l.l_onoff = 1;
  l.l_linger = seconds;
  if (setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0) return 0;
  SaveErrno();
  return -1;
}

}  // namespace td::platform

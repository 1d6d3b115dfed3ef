// The one table from errno values to Winsock error numbers: the transport
// reads only Winsock numbers, on both sides.
#include <errno.h>

#include "platform/posix/event_object.h"
#include "platform/socket.h"

namespace td::platform {

namespace {

struct ErrnoRow {
  int errnoValue;
  int winsock;
};

constexpr ErrnoRow kErrnoToWinsock[] = {
    {EINTR, 10004},
    {EBADF, 10009},
    {EACCES, 10013},
    {EFAULT, 10014},
    {EINVAL, 10022},
    {EMFILE, 10024},
    {ENFILE, 10024},
    {EWOULDBLOCK, 10035},
    {EAGAIN, 10035},
    {EINPROGRESS, 10036},
    {EALREADY, 10037},
    {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, 10054},
    {ENOBUFS, 10055},
    {ENOMEM, 10055},
    {EISCONN, 10056},
    {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},
    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
    // A send to a peer that reset the connection fails with EPIPE after the
    // first ECONNRESET; Winsock keeps reporting the reset.
    {EPIPE, 10054},
};

// Values that Winsock does not have end up as a plain "no recovery" error,
// which the transport turns into its generic failure.
constexpr int kWinsockNoRecovery = 11003;

thread_local int tLastSocketError = 0;

}  // namespace

int WinsockErrorFromErrno(int error) {
  if (error == 0) return 0;
  for (const ErrnoRow& row : kErrnoToWinsock) {
    if (row.errnoValue == error) return row.winsock;
  }
  return kWinsockNoRecovery;
}

void SaveErrno() { tLastSocketError = WinsockErrorFromErrno(errno); }

int LastSocketError() { return tLastSocketError; }

void SetLastSocketError(int error) { tLastSocketError = error; }

}  // namespace td::platform

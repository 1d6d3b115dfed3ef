// Named mutexes on POSIX: a name in the abstract namespace of local sockets.
// A process holds the mutex open by keeping a socket bound to the name; the
// kernel drops the name with the last descriptor, also when the holder dies.
// Like every local-socket name it belongs to the network namespace.
#include "platform/named_mutex.h"

#include <errno.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/utf8.h"

namespace td::platform {

struct NamedMutexObject {
  int fd;
};

namespace {

// What comes before the mutex's name (UTF-8) in the abstract namespace.
constexpr char kNamePrefix[] = "tdapi/mutex/";
// A bind that meets the short-lived probe of NamedMutexExists in another
// process tries again: this many times, this far apart.
constexpr int kOpenTries = 100;
constexpr long kOpenPauseNs = 10 * 1000 * 1000;

// Binds a new socket to the name: the descriptor, or -1 with errno set
// (EADDRINUSE: some process holds the name).
int BindName(const tdchar* name) {
  if (!name) {
    errno = EINVAL;
    return -1;
  }
  std::string text = kNamePrefix;
  posix::AppendUtf8(name, TextLength(name), &text);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays zero: the abstract namespace; the name is not terminated.
  if (text.size() > sizeof address.sun_path - 1) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path + 1, text.data(), text.size());
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

bool NamedMutexExists(const tdchar* name) {
  const int fd = BindName(name);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EADDRINUSE;
}

NamedMutexHandle OpenNamedMutex(const tdchar* name) {
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    const int fd = BindName(name);
    if (fd >= 0) return new NamedMutexObject{fd};
    if (errno != EADDRINUSE) return nullptr;
    const timespec pause = {0, kOpenPauseNs};
    nanosleep(&pause, nullptr);
  }
  return nullptr;
}

void CloseNamedMutex(NamedMutexHandle mutex) {
  if (!mutex) return;
  close(mutex->fd);
  delete mutex;
}

}  // namespace td::platform

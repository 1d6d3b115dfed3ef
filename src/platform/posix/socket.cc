// Sockets on POSIX in the Winsock manner: errors become Winsock numbers, and
// a socket's network events are selected on an event object (event.cc folds
// the socket into every wait on that event).
#include "platform/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/posix/event_object.h"

namespace td::platform {

namespace {

// Guards the selection table. A mutex with nothing to destroy, so it serves
// until the very end of the process, static teardown included.
std::mutex gSelectionLock;

// Which event each selected socket is bound to, so that a new selection or a
// close can undo the old one. It exists while any socket is selected and goes
// with the last selection, so an unloaded library leaves nothing behind.
std::unordered_map<int, EventObject*>* gSelected = nullptr;

std::unordered_map<int, EventObject*>& SelectedSockets() {
  if (!gSelected) gSelected = new std::unordered_map<int, EventObject*>;
  return *gSelected;
}

EventObject* FindSelected(int fd) {
  if (!gSelected) return nullptr;
  auto it = gSelected->find(fd);
  return it == gSelected->end() ? nullptr : it->second;
}

int Fd(SocketHandle s) { return static_cast<int>(s); }

// The receive time-out that ReceiveWaiting set on a selected socket, by
// descriptor; 0 while the socket is non-blocking, as its selection made it,
// and kStaleWait once new socket time-outs replaced it. A socket that
// ReceiveWaiting made blocking gets MSG_DONTWAIT on every other send and
// receive, so to its users it stays non-blocking until it is selected again
// (which makes it non-blocking) or closed. Sockets past the table's end are
// never made blocking.
constexpr int kWaitingTableSize = 16384;
constexpr uint16_t kStaleWait = 0xFFFF;
std::atomic<uint16_t> gReceiveWaitMs[kWaitingTableSize];

bool Waiting(int fd) {
  return fd >= 0 && fd < kWaitingTableSize &&
         gReceiveWaitMs[fd].load(std::memory_order_relaxed) != 0;
}

// Flags that keep a send or receive on `fd` from blocking where the socket
// was non-blocking to its users.
int NonBlockingFlags(int fd) { return Waiting(fd) ? MSG_DONTWAIT : 0; }

// For a socket made non-blocking again, or closed.
void ForgetWaiting(int fd) {
  if (fd >= 0 && fd < kWaitingTableSize) gReceiveWaitMs[fd].store(0, std::memory_order_relaxed);
}

int Check(int result) {
  if (result < 0) SaveErrno();
  return result < 0 ? -1 : result;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  return sa;
}

SocketHandle NewSocket(int type) {
  int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SaveErrno();
    return kInvalidSocket;
  }
  ForgetWaiting(fd);  // a descriptor closed behind the table's back
  return static_cast<SocketHandle>(fd);
}

// Reports the close of a stream once its data is consumed, the way the
// endpoint expects: a peek tells data from an orderly close or a reset.
void DecideReadOrClose(int fd, EventObject& e, NetworkEvents* out) {
  char byte;
  ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) {
    if (e.mask & kFdRead) out->events |= kFdRead;
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  e.closeReported = true;
  if (e.mask & kFdClose) {
    out->events |= kFdClose;
    out->errors[kFdCloseBit] = n == 0 ? 0 : WinsockErrorFromErrno(errno);
  }
}

}  // namespace

std::mutex& SelectionLock() { return gSelectionLock; }

void ForgetSelection(int fd) {
  EventObject* e = FindSelected(fd);
  if (!e) return;
  e->socket = -1;
  e->mask = 0;
  gSelected->erase(fd);
  if (gSelected->empty()) {
    delete gSelected;
    gSelected = nullptr;
  }
}

uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

int SocketStartup() { return 0; }
void SocketCleanup() {}

SocketHandle CreateStreamSocket() { return NewSocket(SOCK_STREAM); }
SocketHandle CreateDatagramSocket() { return NewSocket(SOCK_DGRAM); }

int CloseSocket(SocketHandle s) {
  {
    std::lock_guard<std::mutex> lock(SelectionLock());
    ForgetSelection(Fd(s));
  }
  ForgetWaiting(Fd(s));
  return Check(close(Fd(s)));
}

int ShutdownSocket(SocketHandle s, int how) {
  static constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  if (how < 0 || how > 2) {
    SetLastSocketError(10022);
    return -1;
  }
  return Check(shutdown(Fd(s), kHow[how]));
}

int SetSocketTimeouts(SocketHandle s, int ms) {
  timeval tv;
  tv.tv_sec = ms > 0 ? ms / 1000 : 0;
  tv.tv_usec = ms > 0 ? (ms % 1000) * 1000 : 0;
  // The receive time-out of a socket made blocking is ReceiveWaiting's: the
  // next such receive sets it again.
  const int fd = Fd(s);
  if (Waiting(fd)) gReceiveWaitMs[fd].store(kStaleWait, std::memory_order_relaxed);
  if (Check(setsockopt(Fd(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv)) < 0) return -1;
  return Check(setsockopt(Fd(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv));
}

int SetReuseAddress(SocketHandle s, bool on) {
  int v = on ? 1 : 0;
  return Check(setsockopt(Fd(s), SOL_SOCKET, SO_REUSEADDR, &v, sizeof v));
}

int SetBroadcast(SocketHandle s, bool on) {
  int v = on ? 1 : 0;
  return Check(setsockopt(Fd(s), SOL_SOCKET, SO_BROADCAST, &v, sizeof v));
}

int SetLinger(SocketHandle s, int seconds) {
  linger l;
  l.l_onoff = 1;
  l.l_linger = seconds;
  return Check(setsockopt(Fd(s), SOL_SOCKET, SO_LINGER, &l, sizeof l));
}

int SetAbortiveClose(SocketHandle s) { return SetLinger(s, 0); }

int EventSelect(SocketHandle s, EventHandle event, long mask) {
  int fd = Fd(s);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    SaveErrno();
    return -1;
  }
  ForgetWaiting(fd);
  std::lock_guard<std::mutex> lock(SelectionLock());
  ForgetSelection(fd);
  if (mask == 0 || !event) return 0;
  if (event->socket >= 0) ForgetSelection(event->socket);
  event->socket = fd;
  event->mask = mask;
  event->connectReported = false;
  event->closeReported = false;
  SelectedSockets()[fd] = event;
  return 0;
}

int SelectForReceive(SocketHandle s, EventHandle event) {
  return EventSelect(s, event, kFdRead | kFdClose);
}

int EnumNetworkEvents(SocketHandle s, EventHandle event, NetworkEvents* out) {
  int fd = Fd(s);
  std::memset(out, 0, sizeof *out);
  if (event) ResetEvent(event);
  std::lock_guard<std::mutex> lock(SelectionLock());
  EventObject* selected = FindSelected(fd);
  if (!selected) return 0;
  EventObject& e = *selected;
  // A stream selected for read and close only is answered by the peek
  // alone; the other events need to know the socket's state first.
  const short seen = e.reventsFresh ? e.revents.load() : short{0};
  const bool fresh = e.reventsFresh;
  e.reventsFresh = false;
  if ((e.mask & ~(kFdRead | kFdClose)) == 0) {
    if (e.closeReported) return 0;
    // The wait just saw plain data (no close, no error): no peek needed.
    if (fresh && (seen & POLLIN) && !(seen & (POLLRDHUP | POLLHUP | POLLERR))) {
      if (e.mask & kFdRead) out->events |= kFdRead;
      return 0;
    }
    DecideReadOrClose(fd, e, out);
    return 0;
  }
  pollfd p = {fd, static_cast<short>(POLLIN | POLLOUT), 0};
  if (poll(&p, 1, 0) < 0) {
    SaveErrno();
    return -1;
  }
  if ((e.mask & kFdConnect) && !e.connectReported && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    // A reset is no failed connect: the connection was made and the peer
    // reset it before this look (it accepted and closed at once). Winsock
    // reports the connect as done and the end on the reads and sends.
    if (error == ECONNRESET || error == EPIPE) error = 0;
    e.connectReported = true;
    out->events |= kFdConnect;
    out->errors[kFdConnectBit] = WinsockErrorFromErrno(error);
  }
  if ((e.mask & kFdAccept) && (p.revents & POLLIN)) out->events |= kFdAccept;
  if ((e.mask & (kFdRead | kFdClose)) && !e.closeReported &&
      (p.revents & (POLLIN | POLLERR | POLLHUP)))
    DecideReadOrClose(fd, e, out);
  if ((e.mask & kFdWrite) && (p.revents & POLLOUT)) out->events |= kFdWrite;
  return 0;
}

bool ParseIPv4(const char* text, uint32_t* address) {
  if (!text) return false;
  in_addr a;
  if (inet_aton(text, &a) == 0 || a.s_addr == INADDR_NONE) return false;
  *address = a.s_addr;
  return true;
}

void FormatIPv4(uint32_t address, char out[16]) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  std::snprintf(out, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

int Connect(SocketHandle s, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  if (connect(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
  // A connect that goes on in the background is "would block" in Winsock.
  if (errno == EINPROGRESS) {
    SetLastSocketError(kWsaeWouldBlock);
  } else {
    SaveErrno();
  }
  return -1;
}

int Bind(SocketHandle s, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  return Check(bind(Fd(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa));
}

int Listen(SocketHandle s, int backlog) {
  return Check(listen(Fd(s), backlog < 0 ? SOMAXCONN : backlog));
}

SocketHandle Accept(SocketHandle s, uint32_t* peerAddress, uint16_t* peerPort) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  int fd = accept4(Fd(s), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    SaveErrno();
    return kInvalidSocket;
  }
  ForgetWaiting(fd);
  if (peerAddress) *peerAddress = sa.sin_addr.s_addr;
  if (peerPort) *peerPort = ntohs(sa.sin_port);
  return static_cast<SocketHandle>(fd);
}

int LocalAddress(SocketHandle s, uint32_t* address, uint16_t* port) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (Check(getsockname(Fd(s), reinterpret_cast<sockaddr*>(&sa), &len)) < 0) return -1;
  if (address) *address = sa.sin_addr.s_addr;
  if (port) *port = ntohs(sa.sin_port);
  return 0;
}

int Send(SocketHandle s, const void* data, int length) {
  // MSG_NOSIGNAL: a peer's reset must come back as an error, not as SIGPIPE.
  const int fd = Fd(s);
  return Check(static_cast<int>(send(fd, data, length, MSG_NOSIGNAL | NonBlockingFlags(fd))));
}

int SendWaiting(SocketHandle s, const void* data, int length, int waitMs) {
  const int sent = Send(s, data, length);
  if (sent >= 0 || LastSocketError() != kWsaeWouldBlock || waitMs <= 0) return sent;
  pollfd p = {Fd(s), POLLOUT, 0};
  int ready;
  do {
    ready = poll(&p, 1, waitMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) {
    SetLastSocketError(kWsaeWouldBlock);
    return -1;
  }
  return Send(s, data, length);
}

int Receive(SocketHandle s, void* buffer, int size) {
  const int fd = Fd(s);
  return Check(static_cast<int>(recv(fd, buffer, size, NonBlockingFlags(fd))));
}

int SendTo(SocketHandle s, const void* data, int length, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  return Check(static_cast<int>(sendto(Fd(s), data, length, MSG_NOSIGNAL | NonBlockingFlags(Fd(s)),
                                       reinterpret_cast<sockaddr*>(&sa), sizeof sa)));
}

bool ReceiveCanWait() { return true; }

// The POSIX receive waits through ReceiveWaiting; this one does not wait.
bool ReceiveCanWaitForStop() { return false; }

int ReceiveUntil(SocketHandle s, void* buffer, int size, EventHandle, EventHandle, int) {
  return Receive(s, buffer, size);
}

int ReceiveWaiting(SocketHandle s, void* buffer, int size, int waitMs) {
  const int fd = Fd(s);
  if (waitMs <= 0 || waitMs >= kStaleWait || fd < 0 || fd >= kWaitingTableSize)
    return Receive(s, buffer, size);
  if (gReceiveWaitMs[fd].load(std::memory_order_relaxed) != waitMs) {
    // Made blocking once, with the wait as its receive time-out; only a
    // selected socket, which every other call then treats as non-blocking.
    std::lock_guard<std::mutex> lock(SelectionLock());
    if (!FindSelected(fd)) return Receive(s, buffer, size);
    timeval tv;
    tv.tv_sec = waitMs / 1000;
    tv.tv_usec = (waitMs % 1000) * 1000;
    const int flags = fcntl(fd, F_GETFL);
    gReceiveWaitMs[fd].store(static_cast<uint16_t>(waitMs), std::memory_order_relaxed);
    if (flags < 0 || setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      // Left non-blocking: a plain receive.
      ForgetWaiting(fd);
      if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
      return Receive(s, buffer, size);
    }
  }
  const int got = static_cast<int>(recv(fd, buffer, size, 0));
  if (got >= 0) return got;
  // The time-out (or a signal) ended the wait: nothing came.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    SetLastSocketError(kWsaeWouldBlock);
    return -1;
  }
  SaveErrno();
  return -1;
}

}  // namespace td::platform

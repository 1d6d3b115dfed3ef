// Sockets on Windows: Winsock 2 with WSAEventSelect / WSAEnumNetworkEvents.
#include "platform/socket.h"

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace td::platform {

namespace {

SOCKET S(SocketHandle s) { return static_cast<SOCKET>(s); }
HANDLE H(EventHandle e) { return reinterpret_cast<HANDLE>(e); }

int Check(int result) { return result == SOCKET_ERROR ? -1 : result; }

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  // Only the port is swapped here: the address must already be in network order. Port 80 becomes
  // the bytes 00 50.
  sa.sin_port = htons(port);
  return sa;
}

// Winsock may report FD_CLOSE while received data is still unread. The
// endpoint tests the close first and would drop that data, so the close is
// held back here (with its error) until the data has been read.
std::mutex& DeferredLock() {
  // Allocated once and not deleted, so threads that still use sockets during process exit never
  // meet a destroyed mutex; the table below follows the same rule.
  static auto* lock = new std::mutex;
  return *lock;
}
std::map<SOCKET, int>& DeferredCloses() {
  static auto* table = new std::map<SOCKET, int>;
  return *table;
}
void ForgetDeferredClose(SOCKET s) {
  std::lock_guard<std::mutex> lock(DeferredLock());
  DeferredCloses().erase(s);
}

}  // namespace

uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

int SocketStartup() {
  WSADATA data;
  // Winsock counts startups, so each successful call needs its own SocketCleanup. A failure's code
  // is the return value itself and is not to be read from LastSocketError.
  return WSAStartup(MAKEWORD(2, 2), &data);
}

void SocketCleanup() { WSACleanup(); }

int LastSocketError() { return WSAGetLastError(); }
void SetLastSocketError(int error) { WSASetLastError(error); }

SocketHandle CreateStreamSocket() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

SocketHandle CreateDatagramSocket() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

int CloseSocket(SocketHandle s) {
  // Windows reuses socket values, so an entry left behind would report a close on an unrelated new
  // socket. It goes before closesocket, since another thread may receive the same value right
  // after.
  ForgetDeferredClose(S(s));
  return Check(closesocket(S(s)));
}

int ShutdownSocket(SocketHandle s, int how) { return Check(shutdown(S(s), how)); }

int SetSocketTimeouts(SocketHandle s, int ms) {
  // Zero means no time limit to Winsock, so zero and negative values both switch the timeouts off.
  DWORD v = ms > 0 ? static_cast<DWORD>(ms) : 0;
  const char* p = reinterpret_cast<const char*>(&v);
  if (Check(setsockopt(S(s), SOL_SOCKET, SO_SNDTIMEO, p, sizeof v)) < 0) return -1;
  return Check(setsockopt(S(s), SOL_SOCKET, SO_RCVTIMEO, p, sizeof v));
}

int SetReuseAddress(SocketHandle s, bool on) {
  BOOL v = on ? TRUE : FALSE;
  return Check(
      setsockopt(S(s), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&v), sizeof v));
}

int SetBroadcast(SocketHandle s, bool on) {
  BOOL v = on ? TRUE : FALSE;
  return Check(
      setsockopt(S(s), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&v), sizeof v));
}

int SetLinger(SocketHandle s, int seconds) {
  linger l;
  l.l_onoff = 1;
  l.l_linger = static_cast<u_short>(seconds);
  return Check(
      setsockopt(S(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l));
}

int SetAbortiveClose(SocketHandle s) { return SetLinger(s, 0); }

int EventSelect(SocketHandle s, EventHandle event, long mask) {
  // A close held back under the earlier selection must not surface under the new one.
  ForgetDeferredClose(S(s));
  return Check(WSAEventSelect(S(s), H(event), mask));
}

int SelectForReceive(SocketHandle s, EventHandle) {
  ForgetDeferredClose(S(s));
  if (WSAEventSelect(S(s), nullptr, 0) == SOCKET_ERROR) return -1;
  u_long nonBlocking = 1;
  return Check(ioctlsocket(S(s), FIONBIO, &nonBlocking));
}

int EnumNetworkEvents(SocketHandle s, EventHandle event, NetworkEvents* out) {
  std::memset(out, 0, sizeof *out);
  WSANETWORKEVENTS ne;
  if (WSAEnumNetworkEvents(S(s), H(event), &ne) == SOCKET_ERROR) return -1;
  out->events = ne.lNetworkEvents;
  for (int bit = 0; bit < kFdMaxEvents && bit < FD_MAX_EVENTS; ++bit) {
    if (ne.lNetworkEvents & (1L << bit)) out->errors[bit] = ne.iErrorCode[bit];
  }

  std::lock_guard<std::mutex> lock(DeferredLock());
  auto& deferred = DeferredCloses();
  auto it = deferred.find(S(s));
  bool closing = (out->events & FD_CLOSE) != 0 || it != deferred.end();
  if (!closing) return 0;
  int closeError = (out->events & FD_CLOSE) ? out->errors[kFdCloseBit] : it->second;
  u_long unread = 0;
  if (ioctlsocket(S(s), FIONREAD, &unread) == 0 && unread > 0) {
    out->events = (out->events & ~static_cast<long>(FD_CLOSE)) | FD_READ;
    out->errors[kFdCloseBit] = 0;
    out->errors[kFdReadBit] = 0;
    deferred[S(s)] = closeError;
    // Winsock will not signal again once the data is gone; come back here.
    if (event) ::SetEvent(H(event));
    return 0;
  }
  out->events |= FD_CLOSE;
  out->errors[kFdCloseBit] = closeError;
  if (it != deferred.end()) deferred.erase(it);
  return 0;
}

bool ParseIPv4(const char* text, uint32_t* address) {
  if (!text) return false;
  unsigned long a = inet_addr(text);
  if (a == INADDR_NONE) return false;
  *address = static_cast<uint32_t>(a);
  return true;
}

void FormatIPv4(uint32_t address, char out[16]) {
  // The address is in network order, so its bytes in memory already read left to right: 7F 00 00
  // 01 gives 127.0.0.1. The longest text has 15 characters and fits with its terminator.
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  std::snprintf(out, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

int Connect(SocketHandle s, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  return Check(connect(S(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa));
}

int Bind(SocketHandle s, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  return Check(bind(S(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa));
}

int Listen(SocketHandle s, int backlog) {
  return Check(listen(S(s), backlog < 0 ? SOMAXCONN : backlog));
}

SocketHandle Accept(SocketHandle s, uint32_t* peerAddress, uint16_t* peerPort) {
  sockaddr_in sa;
  int len = sizeof sa;
  SOCKET a = accept(S(s), reinterpret_cast<sockaddr*>(&sa), &len);
  if (a == INVALID_SOCKET) return kInvalidSocket;
  // An accepted socket inherits the listener's event selection and with it
  // non-blocking mode; hand it over plain, like a new socket.
  WSAEventSelect(a, nullptr, 0);
  // The selection has to be cancelled first: ioctlsocket refuses to restore blocking mode while
  // one is active.
  u_long blocking = 0;
  ioctlsocket(a, FIONBIO, &blocking);
  if (peerAddress) *peerAddress = sa.sin_addr.s_addr;
  if (peerPort) *peerPort = ntohs(sa.sin_port);
  return static_cast<SocketHandle>(a);
}

int LocalAddress(SocketHandle s, uint32_t* address, uint16_t* port) {
  sockaddr_in sa;
  int len = sizeof sa;
  if (Check(getsockname(S(s), reinterpret_cast<sockaddr*>(&sa), &len)) < 0) return -1;
  if (address) *address = sa.sin_addr.s_addr;
  if (port) *port = ntohs(sa.sin_port);
  return 0;
}

int Send(SocketHandle s, const void* data, int length) {
  return Check(send(S(s), static_cast<const char*>(data), length, 0));
}

int SendWaiting(SocketHandle s, const void* data, int length, int waitMs) {
  const int sent = Send(s, data, length);
  if (sent >= 0 || WSAGetLastError() != WSAEWOULDBLOCK || waitMs <= 0) return sent;
  // select reports writability whatever the socket's event selection.
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(S(s), &writable);
  timeval limit = {waitMs / 1000, (waitMs % 1000) * 1000};
  if (select(0, nullptr, &writable, nullptr, &limit) <= 0) {
    WSASetLastError(WSAEWOULDBLOCK);
    return -1;
  }
  return Send(s, data, length);
}

int Receive(SocketHandle s, void* buffer, int size) {
  // Zero for a non-empty buffer means the peer closed its side of a stream in an orderly way; -1
  // covers errors and, on a non-blocking socket, no data yet.
  return Check(recv(S(s), static_cast<char*>(buffer), size, 0));
}

// An endpoint's socket is non-blocking (SelectForReceive): the receive that
// waits is the overlapped one below.
bool ReceiveCanWait() { return false; }

int ReceiveWaiting(SocketHandle s, void* buffer, int size, int) { return Receive(s, buffer, size); }

bool ReceiveCanWaitForStop() { return true; }

// An overlapped receive, whatever the socket's non-blocking mode: when data
// is there it completes at once (one receive, no wait on an event first);
// otherwise the thread sleeps on its completion and the stop event together.
// A stop or the time-out cancels it, and the receive is waited for to the
// end before it returns: the buffer and the OVERLAPPED record are ours again.
int ReceiveUntil(SocketHandle s, void* buffer, int size, EventHandle wake, EventHandle stop,
                 int timeoutMs) {
  WSABUF piece;
  piece.len = static_cast<ULONG>(size);
  piece.buf = static_cast<char*>(buffer);
  WSAOVERLAPPED ov;
  std::memset(&ov, 0, sizeof ov);
  ov.hEvent = H(wake);
  DWORD got = 0, flags = 0;
  if (WSARecv(S(s), &piece, 1, &got, &flags, &ov, nullptr) == 0) return static_cast<int>(got);
  if (WSAGetLastError() != WSA_IO_PENDING) return -1;
  HANDLE events[2] = {H(wake), H(stop)};
  const DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  const DWORD start = GetTickCount();
  int ended = 0;  // kReceiveStopped, kReceiveTimedOut or -1 once the receive was cancelled
  int waitError = 0;
  for (;;) {
    if (HasOverlappedIoCompleted(&ov)) break;
    DWORD left = limit;
    if (limit != INFINITE) {
      const DWORD spent = GetTickCount() - start;
      left = spent >= limit ? 0 : limit - spent;
    }
    const DWORD r = WaitForMultipleObjects(2, events, FALSE, left);
    // The completion, or a signal left from a receive that completed at once.
    if (r == WAIT_OBJECT_0) continue;
    ended = r == WAIT_OBJECT_0 + 1 ? kReceiveStopped : r == WAIT_TIMEOUT ? kReceiveTimedOut : -1;
    if (ended == -1) waitError = static_cast<int>(GetLastError());
    CancelIoEx(reinterpret_cast<HANDLE>(S(s)), &ov);
    break;
  }
  if (WSAGetOverlappedResult(S(s), &ov, &got, TRUE, &flags)) {
    // Data that came with the stop or the time-out is data.
    if (got > 0 || ended == 0) return static_cast<int>(got);
  } else if (ended == 0 || WSAGetLastError() != WSA_OPERATION_ABORTED) {
    return -1;
  }
  if (ended == -1) WSASetLastError(waitError);
  return ended;
}

int SendTo(SocketHandle s, const void* data, int length, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  return Check(sendto(S(s), static_cast<const char*>(data), length, 0,
                      reinterpret_cast<sockaddr*>(&sa), sizeof sa));
}

}  // namespace td::platform

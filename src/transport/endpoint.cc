#include "transport/endpoint.h"

#include <algorithm>
#include <chrono>

#include "platform/thread.h"
#include "transport/text.h"

namespace td {

namespace {

// How long to sleep before closing an event again while Winsock is busy.
constexpr uint32_t kCloseRetryPauseMs = 100;

struct WinsockRow {
  int error;
  Status status;
};

// Winsock error numbers with a status of their own; every other number
// (WSAEINPROGRESS 10036 and 0 among them) is the generic failure.
constexpr WinsockRow kWinsockStatus[] = {
    {10000, TCP_OK},
    {10014, TCP_FAULT},             // WSAEFAULT
    {10022, TCP_INVALID},           // WSAEINVAL
    {10035, TCP_WOULD_BLOCK},       // WSAEWOULDBLOCK
    {10039, TCP_BAD_ADDRESS},       // WSAEDESTADDRREQ
    {10040, TCP_MESSAGE_SIZE},      // WSAEMSGSIZE
    {10048, TCP_ADDRESS_IN_USE},    // WSAEADDRINUSE
    {10049, TCP_BAD_ADDRESS},       // WSAEADDRNOTAVAIL
    {10051, TCP_NET_UNREACHABLE},   // WSAENETUNREACH
    {10052, TCP_NET_RESET},         // WSAENETRESET
    {10053, TCP_ABORTED},           // WSAECONNABORTED
    {10054, TCP_RESET},             // WSAECONNRESET
    {10055, TCP_NO_BUFFERS},        // WSAENOBUFS
    {10057, TCP_NOT_CONNECTED},     // WSAENOTCONN
    {10060, TCP_RECV_TIMEOUT},      // WSAETIMEDOUT
    {10061, TCP_REFUSED},           // WSAECONNREFUSED
    {10065, TCP_HOST_UNREACHABLE},  // WSAEHOSTUNREACH
    {11001, TCP_HOST_NOT_FOUND},    // WSAHOST_NOT_FOUND
    {11002, TCP_TRY_AGAIN},         // WSATRY_AGAIN
};

void Notify(const char* prefix, const tdchar* step, CTCPFunction* endpoint, Status status,
            int* retry, NotifyFn notify) {
  // Statuses 5 and 6 are passing conditions and are repeated by default.
  *retry = (status == TCP_NO_BUFFERS || status == TCP_WOULD_BLOCK) ? 1 : 0;
  if (notify) {
    tdstring text = AsciiToText(prefix);
    if (step) text += step;
    notify(endpoint, status, text.c_str(), retry);
    return;
  }
  // Without a notification function the repeat waits a little first.
  constexpr uint32_t kRetryPauseMs = 5;
  if (*retry) platform::SleepMs(kRetryPauseMs);
}

}  // namespace

CTCPFunction::CTCPFunction() {
  started = platform::SocketStartup() == 0;
  stopEvent = platform::CreateEvent(true, false);
}

CTCPFunction::~CTCPFunction() {
  Close();
  DiscardPendingHeader();
  CloseEventRetrying(stopEvent);
  if (started) platform::SocketCleanup();
  started = false;
}

const char* CTCPFunction::GetAddressA() { return addressA.c_str(); }

void CTCPFunction::SetAddressA(const char* address) {
  addressA = address ? address : "";
  addressW = NarrowToWide(address);
}

const tdchar* CTCPFunction::GetAddressW() { return addressW.c_str(); }

void CTCPFunction::SetAddressW(const tdchar* address) {
  addressW = address ? tdstring(address) : tdstring();
  addressA = WideToNarrow(address);
}

int CTCPFunction::GetTimeout() { return timeout; }

void CTCPFunction::SetTimeout(int ms) {
  timeout = ms;
  // Without a socket the option calls fail; that is expected and ignored.
  if (socket != platform::kInvalidSocket) platform::SetSocketTimeouts(socket, ms);
}

bool CTCPFunction::IsConnected() const { return started && socket != platform::kInvalidSocket; }

int CTCPFunction::WaitLimit() {
  int ms = GetTimeout();
  return ms > 0 ? ms : platform::kWaitInfinite;
}

void CTCPFunction::ForgetArrivedBytes() {
  readAhead.Clear();
  moreLikelyWaiting = false;
}

void CTCPFunction::DiscardPendingHeader() {
  delete pendingHeader;
  pendingHeader = nullptr;
}

Status CTCPFunction::Attach(platform::SocketHandle s) {
  if (!started) return TCP_NOT_STARTED;
  try {
    Close();
    // Auto-reset: the wait that reports the socket also clears its event,
    // so a receive that then takes the data needs no enumeration to reset
    // it (see WaitReceive).
    socketEvent = platform::CreateEvent(false, false);
    if (!socketEvent) {
      socket = platform::kInvalidSocket;
      return LastSocketStatus();
    }
    platform::SetSocketTimeouts(s, GetTimeout());
    socket = s;
    platform::SelectForReceive(s, socketEvent);
    return TCP_OK;
  } catch (...) {
    return LastSocketStatus();
  }
}

Status CTCPFunction::AttachAccepted(platform::SocketHandle s, uint32_t peer) {
  char text[16];
  platform::FormatIPv4(peer, text);
  SetAddressA(text);
  Status status = Attach(s);
  if (status != TCP_OK) platform::CloseSocket(s);
  return status;
}

namespace {

// A peer's close that arrives together with its last data is recorded with
// that data's wake-up; the receive after the wake-up takes the data, and the
// socket event, reset by the wake-up, may not be set again for the close. So
// a long wait looks at the socket's recorded events this often: such a close
// is then seen within that time, not only at the end of the wait (or never).
// Once a second keeps the cost of an idle connection (an alarm channel that
// waits without limit) to one look a second.
constexpr int kRecordedEventsCheckMs = 1000;

// Where the platform can wait in the receive itself, a receive first waits
// this long for the data: a reply that comes at once then costs that one
// receive, not a wait on the events and a receive after it. Only data, a
// close or an error end such a wait early, so it is kept short, and it is
// left out when a stop is already signalled: a stop signalled during it ends
// the wait when it ends, within the system's clock tick (a few ms).
constexpr int kReceiveWaitMs = 1;
// ... and left out for limits so short that the clock tick would stretch them.
constexpr int kReceiveWaitMinLimitMs = 50;

}  // namespace

Status CTCPFunction::WaitReceive(void* buffer, uint32_t size, uint32_t* count) {
  *count = 0;
  if (!started || socket == platform::kInvalidSocket) return TCP_NOT_CONNECTED;
  // Bytes already taken off the socket come first and need no wait: the
  // wait would report the socket before the stop event anyway.
  if (size > 0 && readAhead.Held() > 0) {
    *count = readAhead.Take(buffer, size);
    return TCP_OK;
  }
  try {
    // One receive is at most INT_MAX bytes; the caller asks again for the rest.
    const int ask = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size);
    const int limit = WaitLimit();
    if (platform::ReceiveCanWaitForStop()) {
      // The receive itself waits, for data, a close, an error or the stop
      // (see ReceiveUntil): one receive when the data is there already. The
      // socket has no event selection then, so nothing is waited for on the
      // events (a read of nothing is over at once).
      if (ask == 0) return TCP_OK;
      const int got = ReceiveOnce(buffer, ask, count, 0, limit);
      if (got > 0) return TCP_OK;
      if (got == 0) {
        Close();
        return TCP_PEER_CLOSED;
      }
      if (got == platform::kReceiveStopped) {
        platform::ResetEvent(stopEvent);
        return TCP_STOPPED;
      }
      if (got == platform::kReceiveTimedOut) return TCP_RECV_TIMEOUT;
      return LastSocketStatus();
    }
    const auto start = std::chrono::steady_clock::now();
    // A receive that waits in itself comes first where it can (see
    // kReceiveWaitMs). Otherwise receive before waiting only when more is
    // likely waiting (see moreLikelyWaiting); after a receive that drained
    // the socket (an answer not yet there) the wait comes first, and saves a
    // receive that would find nothing. A receive that brings nothing, or
    // fails, goes the event way, which reports the close or the error.
    if (ask > 0 && platform::ReceiveCanWait() &&
        (limit == platform::kWaitInfinite || limit >= kReceiveWaitMinLimitMs) &&
        !platform::EventIsSet(stopEvent)) {
      if (ReceiveOnce(buffer, ask, count, kReceiveWaitMs) > 0) return TCP_OK;
    } else if (ask > 0 && moreLikelyWaiting && ReceiveOnce(buffer, ask, count) > 0) {
      return TCP_OK;
    }
    platform::EventHandle events[2] = {socketEvent, stopEvent};
    int which;
    for (;;) {
      int left = limit;
      if (limit != platform::kWaitInfinite) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        left = static_cast<int>(std::max<long long>(0, limit - spent));
      }
      const bool lastSlice = limit != platform::kWaitInfinite && left <= kRecordedEventsCheckMs;
      which = platform::WaitForEvents(events, 2, lastSlice ? left : kRecordedEventsCheckMs);
      if (which != platform::kWaitTimeout || lastSlice) break;
      // A slice ended without a signal: a close (or data) recorded without
      // one is taken now; nothing recorded waits on.
      platform::NetworkEvents ne;
      if (platform::EnumNetworkEvents(socket, socketEvent, &ne) != 0) return LastSocketStatus();
      if (ne.events == 0) continue;
      if (ask > 0 && ReceiveOnce(buffer, ask, count) > 0) return TCP_OK;
      if (ne.events & platform::kFdClose) {
        Close();
        return TCP_PEER_CLOSED;
      }
      if ((ne.events & platform::kFdRead) && ne.errors[platform::kFdReadBit] != 0)
        return StatusFromWinsock(ne.errors[platform::kFdReadBit]);
    }
    if (which == 0) {
      // Most often the socket woke the wait because data came: one receive
      // takes it. Only when it brings nothing are the network events
      // enumerated, to tell a close or an error from a wake-up without data,
      // as before; a peer's close is reported only after its data was read.
      if (ask > 0 && ReceiveOnce(buffer, ask, count) > 0) return TCP_OK;
      platform::NetworkEvents ne;
      if (platform::EnumNetworkEvents(socket, socketEvent, &ne) != 0) return LastSocketStatus();
      if (ne.events & platform::kFdClose) {
        Close();
        return TCP_PEER_CLOSED;
      }
      if (!(ne.events & platform::kFdRead)) return TCP_OK;
      if (ne.errors[platform::kFdReadBit] != 0)
        return StatusFromWinsock(ne.errors[platform::kFdReadBit]);
      if (ReceiveOnce(buffer, ask, count) < 0) return LastSocketStatus();
      return TCP_OK;
    }
    if (which == 1) {
      platform::ResetEvent(stopEvent);
      return TCP_STOPPED;
    }
    if (which == platform::kWaitTimeout) return TCP_RECV_TIMEOUT;
    if (which == platform::kWaitFailed) return LastSocketStatus();
    return TCP_FAILED;
  } catch (...) {
    return TCP_FAILED;
  }
}

int CTCPFunction::ReceiveOnce(void* buffer, int ask, uint32_t* count, int waitMs, int untilMs) {
  *count = 0;
  auto receive = [this, waitMs, untilMs](void* into, int n) {
    if (untilMs != kNoReceiveUntil)
      return platform::ReceiveUntil(socket, into, n, socketEvent, stopEvent, untilMs);
    return waitMs > 0 ? platform::ReceiveWaiting(socket, into, n, waitMs)
                      : platform::Receive(socket, into, n);
  };
  unsigned char* space = ask < static_cast<int>(kReadAheadBytes) ? readAhead.Space() : nullptr;
  int got;
  if (space) {
    got = receive(space, static_cast<int>(kReadAheadBytes));
    moreLikelyWaiting = got == static_cast<int>(kReadAheadBytes);
    if (got > 0) {
      readAhead.Filled(static_cast<uint32_t>(got));
      *count = readAhead.Take(buffer, static_cast<uint32_t>(ask));
    }
  } else {
    // A large read that brought anything is most often part of a stream
    // (a file, a large reply) whose next bytes are already on their way.
    got = receive(buffer, ask);
    moreLikelyWaiting = got > 0;
    if (got > 0) *count = static_cast<uint32_t>(got);
  }
  return got;
}

Status CTCPFunction::SendRaw(const void* data, uint32_t length, uint32_t* count, int waitMs) {
  *count = 0;
  if (!started) return TCP_NOT_STARTED;
  if (socket == platform::kInvalidSocket) return TCP_NOT_CONNECTED;
  int ask = length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(length);
  int sent = waitMs > 0 ? platform::SendWaiting(socket, data, ask, waitMs)
                        : platform::Send(socket, data, ask);
  if (sent < 0) return LastSocketStatus();
  *count = static_cast<uint32_t>(sent);
  return TCP_OK;
}

bool CTCPFunction::Close() {
  if (!started || socket == platform::kInvalidSocket) return false;
  DiscardPendingHeader();
  ForgetArrivedBytes();
  platform::ShutdownSocket(socket, 1);
  platform::CloseSocket(socket);
  CloseEventRetrying(socketEvent);
  socket = platform::kInvalidSocket;
  return true;
}

bool CTCPFunction::SignalStop() { return stopEvent && platform::SetEvent(stopEvent); }

void CTCPFunction::CloseSocketHandle(platform::SocketHandle& s) {
  if (s == platform::kInvalidSocket) return;
  platform::ShutdownSocket(s, 2);
  platform::CloseSocket(s);
  s = platform::kInvalidSocket;
}

void CTCPFunction::CloseEventRetrying(platform::EventHandle& event) {
  if (!event) return;
  while (!platform::CloseEvent(event) && platform::LastSocketError() == platform::kWsaeInProgress)
    platform::SleepMs(kCloseRetryPauseMs);
  event = nullptr;
}

Status CTCPFunction::StatusFromWinsock(int error) {
  for (const WinsockRow& row : kWinsockStatus) {
    if (row.error == error) return row.status;
  }
  return TCP_FAILED;
}

Status CTCPFunction::LastSocketStatus() { return StatusFromWinsock(platform::LastSocketError()); }

void CTCPFunction::NotifySend(const tdchar* step, CTCPFunction* endpoint, Status status, int* retry,
                              NotifyFn notify) {
  Notify("SendCmd:", step, endpoint, status, retry, notify);
}

void CTCPFunction::NotifyReceive(const tdchar* step, CTCPFunction* endpoint, Status status,
                                 int* retry, NotifyFn notify) {
  Notify("RecvCmd:", step, endpoint, status, retry, notify);
}

}  // namespace td

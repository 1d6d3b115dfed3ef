// Stream and datagram sockets with network-event selection, in the Winsock
// manner on both sides. Errors are Winsock error numbers (10035 would block,
// 10061 refused, ...) on POSIX too, so one status table serves both.
#pragma once

#include <cstdint>

#include "platform/event.h"

namespace td::platform {

using SocketHandle = uintptr_t;
constexpr SocketHandle kInvalidSocket = ~static_cast<SocketHandle>(0);

// Network event bits, as Winsock numbers them.
constexpr long kFdRead = 1 << 0;
constexpr long kFdWrite = 1 << 1;
constexpr long kFdAccept = 1 << 3;
constexpr long kFdConnect = 1 << 4;
constexpr long kFdClose = 1 << 5;
constexpr int kFdReadBit = 0, kFdWriteBit = 1, kFdAcceptBit = 3, kFdConnectBit = 4, kFdCloseBit = 5,
              kFdMaxEvents = 10;

struct NetworkEvents {
  long events;               // kFd* bits that occurred
  int errors[kFdMaxEvents];  // error per bit; read only the bits that are set
};

// Winsock error numbers the library names.
constexpr int kWsaeInProgress = 10036;
constexpr int kWsaeWouldBlock = 10035;
constexpr int kWsaeConnReset = 10054;
constexpr int kWsaeAddrInUse = 10048;
constexpr int kWsaeAccess = 10013;

// IPv4 address 127.0.0.1 in network byte order, as ParseIPv4 gives it.
uint32_t LoopbackAddress();

// Winsock start-up (version 2.2) and clean-up; one reference each.
int SocketStartup();  // 0 on success
void SocketCleanup();

// The calling thread's last socket error as a Winsock number.
int LastSocketError();
// Sets the calling thread's last socket error.
void SetLastSocketError(int error);

// A new blocking IPv4 stream socket; kInvalidSocket on failure.
SocketHandle CreateStreamSocket();
// A new blocking IPv4 datagram socket; kInvalidSocket on failure.
SocketHandle CreateDatagramSocket();
// Closes the socket and cancels its event selection; 0 or -1.
int CloseSocket(SocketHandle s);
int ShutdownSocket(SocketHandle s, int how);    // how: 0 receive, 1 send, 2 both
int SetSocketTimeouts(SocketHandle s, int ms);  // SO_SNDTIMEO and SO_RCVTIMEO
int SetReuseAddress(SocketHandle s, bool on);
int SetBroadcast(SocketHandle s, bool on);
// SO_LINGER on with `seconds`: a later CloseSocket waits up to that long for
// unsent data to leave. 0 or -1.
int SetLinger(SocketHandle s, int seconds);
// Makes a later CloseSocket abortive (a reset instead of an orderly close):
// SetLinger(s, 0).
int SetAbortiveClose(SocketHandle s);

// Selects `mask` network events of `s` on `event` (makes s non-blocking);
// mask 0 cancels the selection. A socket is selected on one event at a time.
int EventSelect(SocketHandle s, EventHandle event, long mask);
// Makes `s` ready for an endpoint's receives: non-blocking, and where the
// receive cannot wait for itself (ReceiveCanWaitForStop() false: POSIX) its
// read and close events selected on `event`. Where it can (Win32) nothing is
// selected: the overlapped receive reports data, a close and an error itself,
// and a selection would have the system signal `event` at every arrival,
// which under Wine costs the server a round of its own for each reply.
int SelectForReceive(SocketHandle s, EventHandle event);
// Reports the network events of `s` that occurred and resets `event`. A read
// event is reported while data waits; a close only once all data was read.
int EnumNetworkEvents(SocketHandle s, EventHandle event, NetworkEvents* out);

// IPv4 addresses in network byte order. ParseIPv4 reads what the Winsock
// address parser reads, no name lookup: one to four parts, each decimal,
// octal with a leading 0 or hex with 0x ("127.1" is 127.0.0.1, "010.0.0.1"
// is 8.0.0.1), ended by the text's end or a blank (the rest is ignored);
// false for anything else and for 255.255.255.255.
bool ParseIPv4(const char* text, uint32_t* address);
// Writes the dotted text of `address`, zero-terminated.
void FormatIPv4(uint32_t address, char out[16]);

int Connect(SocketHandle s, uint32_t address, uint16_t port);  // 0 or -1
int Bind(SocketHandle s, uint32_t address, uint16_t port);     // 0 or -1
int Listen(SocketHandle s, int backlog);                       // backlog -1: SOMAXCONN
// Accepts one connection (a blocking socket); kInvalidSocket on failure.
SocketHandle Accept(SocketHandle s, uint32_t* peerAddress, uint16_t* peerPort);
int LocalAddress(SocketHandle s, uint32_t* address, uint16_t* port);  // 0 or -1
int Send(SocketHandle s, const void* data, int length);               // bytes sent or -1
// Sends like Send; when the socket cannot take a byte now, first waits up to
// `waitMs` until it can. -1 with 10035 when it still cannot. Nothing but the
// socket ends the wait: for senders that have no stop to honour.
int SendWaiting(SocketHandle s, const void* data, int length, int waitMs);
int Receive(SocketHandle s, void* buffer, int size);  // bytes, 0 at close, or -1
int SendTo(SocketHandle s, const void* data, int length, uint32_t address, uint16_t port);

// Whether ReceiveWaiting can wait in the receive itself. A socket selected
// on an event cannot block on Win32; on POSIX it can, and a reply that comes
// at once then costs one system call instead of a wait and a receive.
bool ReceiveCanWait();
// Receives like Receive from `s`, a socket selected on an event; where the
// platform can, it first waits in the receive up to about `waitMs` (the
// system's clock tick rounds it up) for data to come. Nothing ends that wait
// early but data, a close or an error: callers keep it short. -1 with 10035
// when nothing came. Other sends and receives on `s` stay non-blocking.
int ReceiveWaiting(SocketHandle s, void* buffer, int size, int waitMs);

// ReceiveUntil's results beside bytes (> 0), 0 (orderly close) and -1 (an
// error, LastSocketError).
constexpr int kReceiveStopped = -2;
constexpr int kReceiveTimedOut = -3;
// Whether ReceiveUntil can wait in the receive itself for data, a close or an
// error, ended at once by a stop: on Win32 an overlapped receive; on POSIX
// not (ReceiveWaiting serves there).
bool ReceiveCanWaitForStop();
// Receives from `s` (made ready by SelectForReceive), waiting in the receive
// for up to `timeoutMs` (negative: no limit) until something comes. `wake` is
// the event the receive signals when it completes (the endpoint's socket
// event, which nothing else signals then). When `stop` is signalled first
// the receive is cancelled and kReceiveStopped returned, with `stop` left as
// it is; after the time-out kReceiveTimedOut. Data that arrives together
// with the stop or the time-out is returned as data, never lost.
int ReceiveUntil(SocketHandle s, void* buffer, int size, EventHandle wake, EventHandle stop,
                 int timeoutMs);

}  // namespace td::platform

// One end of one TCP connection: a socket, the event that reports its read
// and close events, and a stop event through which another thread ends any
// wait on the endpoint. Frames are written and read here as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/event.h"
#include "platform/socket.h"
#include "platform/types.h"
#include "transport/frame.h"
#include "transport/read_ahead.h"
#include "transport/status.h"

namespace td {

// The common virtual base of every transport object.
class CTCPObject {
 public:
  virtual ~CTCPObject() = default;
  // Whatever an owner needs to find its way back from a callback.
  void* context = nullptr;
};

class CTCPFunction;

// Called when a frame step fails: (endpoint, status, step text, retry flag).
// The flag is preset to 1 for statuses 5 and 6; nonzero on return repeats the step.
using NotifyFn = void (*)(CTCPFunction* endpoint, Status status, const tdchar* text, int* retry);

class CTCPFunction : public virtual CTCPObject {
 public:
  // Starts Winsock for this endpoint and creates the stop event.
  CTCPFunction();
  // Closes the connection, the stop event and this endpoint's Winsock reference.
  ~CTCPFunction() override;
  CTCPFunction(const CTCPFunction&) = delete;
  CTCPFunction& operator=(const CTCPFunction&) = delete;

  // The stored narrow peer address; valid until the next set.
  virtual const char* GetAddressA();
  // Stores the narrow address and its UTF-16 form.
  virtual void SetAddressA(const char* address);
  // The stored UTF-16 peer address; valid until the next set.
  virtual const tdchar* GetAddressW();
  // Stores the UTF-16 address and its narrow form.
  virtual void SetAddressW(const tdchar* address);
  // The limit in ms for every wait on this endpoint (0: none).
  virtual int GetTimeout();
  // Sets the wait limit and the current socket's send and receive time-outs.
  virtual void SetTimeout(int ms);

  // True when Winsock started and a socket is held.
  bool IsConnected() const;
  // Adopts a connected (or listening) socket, closing any earlier one; on
  // failure `s` is not adopted and stays the caller's.
  Status Attach(platform::SocketHandle s);
  // Adopts a socket accepted from `peer` (IPv4, network byte order) and
  // stores the peer's dotted address; on failure `s` is closed.
  Status AttachAccepted(platform::SocketHandle s, uint32_t peer);
  // Waits for data, a close or a stop, then receives once up to `size` bytes
  // (*count may be 0 when the wake-up brought no data). Bytes that an
  // earlier receive took off the socket ahead of the reader come first,
  // without a wait.
  Status WaitReceive(void* buffer, uint32_t size, uint32_t* count);
  // Sends once; *count may be less than `length`. With `waitMs`, a socket
  // that cannot take a byte now is waited for that long first (no stop ends
  // that wait) before TCP_WOULD_BLOCK.
  Status SendRaw(const void* data, uint32_t length, uint32_t* count, int waitMs = 0);
  // Gives up the socket and the pending header; true when a socket was closed.
  bool Close();
  // Sets the stop event (from any thread); true when it was set.
  bool SignalStop();

  // Writes exactly one frame, retrying failed sends as `notify` decides; a
  // send given up after part of the frame left closes the endpoint.
  Status SendFrame(uint16_t type, const void* payload, uint32_t length, uint32_t param,
                   NotifyFn notify);
  // Receives exactly `size` bytes into `buffer` through WaitReceive; a failed
  // receive other than a stop is reported to `notify` as the step `step`
  // ("RecvCmd:" + step) and repeated while the notification asks for it.
  // TCP_OK, or the status that ended it; ended with part of the bytes
  // taken, the endpoint is closed (it is no longer at a frame boundary).
  Status ReceiveExactly(void* buffer, uint32_t size, const char* step, NotifyFn notify);
  // Reads exactly one frame into `buffer` (never more than `capacity` bytes),
  // or only reports its header when `buffer` is null and the payload is not
  // empty; the header then stays pending for the next call. A failure or a
  // stop after part of the frame was taken closes the endpoint.
  Status ReceiveFrame(uint16_t* type, void* buffer, uint32_t capacity, uint32_t* length,
                      uint32_t* param, NotifyFn notify);
  // Reads over the rest of the frame whose header is pending (payload and
  // trailer), so that the connection is at a frame boundary again: TCP_OK,
  // TCP_BAD_CRC, or the status that ended the read (the endpoint closed). A
  // payload longer than `limit` is not read: the endpoint closes and the
  // status is TCP_TOO_LARGE. TCP_OK at once when no header is pending.
  Status SkipPendingFrame(uint32_t limit, NotifyFn notify);

  // Shuts down and closes a socket held outside an endpoint; sets it to none.
  static void CloseSocketHandle(platform::SocketHandle& s);
  // The transport status of a Winsock error number.
  static Status StatusFromWinsock(int error);
  // The status of the calling thread's last Winsock error.
  static Status LastSocketStatus();
  // Reports a failed send step: "SendCmd:" + step to `notify`, or without
  // one a 5 ms pause when the step is to be repeated.
  static void NotifySend(const tdchar* step, CTCPFunction* endpoint, Status status, int* retry,
                         NotifyFn notify);
  // Reports a failed receive step: as NotifySend with "RecvCmd:".
  static void NotifyReceive(const tdchar* step, CTCPFunction* endpoint, Status status, int* retry,
                            NotifyFn notify);

  // Members, in the order of the endpoint's data model.
  platform::EventHandle socketEvent = nullptr;
  FrameHeader* pendingHeader = nullptr;
  bool started = false;
  std::string addressA;
  tdstring addressW;
  // Atomic: another thread may read the limit while a call sets it.
  std::atomic<int> timeout{0};
  platform::SocketHandle socket = platform::kInvalidSocket;
  platform::EventHandle stopEvent = nullptr;
  int port = 0;
  uint32_t streamBufferSize = 204800;
  uint32_t refillThreshold = 10240;
  // Bytes received ahead of the reader, and whether more is likely waiting
  // on the socket (the last read ahead filled all its space, or the last
  // large read brought data).
  ReadAhead readAhead;
  bool moreLikelyWaiting = false;

 protected:
  // Closes an event object, retrying while a blocking socket call is in
  // progress; the handle is null afterwards.
  static void CloseEventRetrying(platform::EventHandle& event);
  // The wait limit for the platform's wait: GetTimeout, with 0 as no limit.
  int WaitLimit();
  // Forgets the pending header.
  void DiscardPendingHeader();
  // Makes `header` the pending header unless one is pending already.
  void KeepPendingHeader(const FrameHeader& header);
  // Forgets the bytes received ahead of the reader (the connection is gone).
  void ForgetArrivedBytes();
  // One receive of up to `ask` bytes for the reader: a small read goes
  // through the read-ahead space (asking for all of it), a large one straight
  // into `buffer`. *count: the bytes given to `buffer`. The receive's own
  // result: bytes received, 0 at an orderly close, -1 on a socket error
  // (or, after waiting up to `waitMs` in the receive, when nothing came).
  // With `untilMs` the receive is platform::ReceiveUntil's, waiting up to
  // that long (kWaitInfinite: no limit) for data or the stop, and its
  // results are ReceiveUntil's.
  static constexpr int kNoReceiveUntil = -2;
  int ReceiveOnce(void* buffer, int ask, uint32_t* count, int waitMs = 0,
                  int untilMs = kNoReceiveUntil);
};

}  // namespace td

// One end of one TCP connection: a socket, the event that reports its read
// and close events, and a stop event through which another thread ends any
// wait on the endpoint. Frames are written and read here as well.
#pragma once

#include <cstdint>
#include <string>

#include "platform/event.h"
#include "platform/socket.h"
#include "platform/types.h"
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

// The 12-byte frame header.
struct FrameHeader {
  uint32_t length;
  uint16_t type;
  uint16_t reserved;
  uint32_t param;
};

class CTCPFunction : public virtual CTCPObject {
 public:
  CTCPFunction();
  ~CTCPFunction() override;
  CTCPFunction(const CTCPFunction&) = delete;
  CTCPFunction& operator=(const CTCPFunction&) = delete;

  virtual const char* GetAddressA();
  virtual void SetAddressA(const char* address);
  virtual const tdchar* GetAddressW();
  virtual void SetAddressW(const tdchar* address);
  virtual int GetTimeout();
  virtual void SetTimeout(int ms);

  bool IsConnected() const;
  // Adopts a connected (or listening) socket.
  Status Attach(platform::SocketHandle s);
  // Waits for data (or close, or stop) and receives once up to `size` bytes.
  Status WaitReceive(void* buffer, uint32_t size, uint32_t* count);
  // Sends once; *count may be less than `length`.
  Status SendRaw(const void* data, uint32_t length, uint32_t* count);
  // Gives up the socket; true when one was closed.
  bool Close();
  // Sets the stop event; true when it was set.
  bool SignalStop();

  // Writes exactly one frame.
  Status SendFrame(uint16_t type, const void* payload, uint32_t length, uint32_t param,
                   NotifyFn notify);
  // Reads exactly one frame (or only its header when `buffer` is null).
  Status ReceiveFrame(uint16_t* type, void* buffer, uint32_t capacity, uint32_t* length,
                      uint32_t* param, NotifyFn notify);

  static void CloseSocketHandle(platform::SocketHandle& s);
  static Status StatusFromWinsock(int error);
  static Status LastSocketStatus();
  static void NotifySend(const tdchar* step, CTCPFunction* endpoint, Status status, int* retry,
                         NotifyFn notify);
  static void NotifyReceive(const tdchar* step, CTCPFunction* endpoint, Status status,
                            int* retry, NotifyFn notify);

  // Members, in the order of the endpoint's data model.
  platform::EventHandle socketEvent = nullptr;
  FrameHeader* pendingHeader = nullptr;
  bool started = false;
  std::string addressA;
  tdstring addressW;
  int timeout = 0;
  platform::SocketHandle socket = platform::kInvalidSocket;
  platform::EventHandle stopEvent = nullptr;
  int port = 0;
  uint32_t streamBufferSize = 204800;
  uint32_t refillThreshold = 10240;

 protected:
  // Closes an event object, retrying while a blocking socket call is in progress.
  static void CloseEventRetrying(platform::EventHandle& event);
};

}  // namespace td

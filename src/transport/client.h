// The endpoint that talks to a controller host: connects to a dotted IPv4
// address and runs request/response transactions that never give up on their
// own — every failure goes to the hooks, and unless the application asks to
// stop, the client re-receives, resends or reconnects.
#pragma once

#include <cstdint>

#include "platform/sync.h"
#include "transport/endpoint.h"

namespace td {

class CTCPFunctionClient;

using RetryingHook = void (*)(CTCPFunctionClient* client, uint32_t status, const tdchar* text,
                              int32_t* abortFlag);
using RetriedHook = void (*)(CTCPFunctionClient* client, const tdchar* text);
using ConfirmRetryHook = void (*)(CTCPFunctionClient* client, int32_t state);

class CTCPFunctionClient : public CTCPFunction {
 public:
  CTCPFunctionClient();
  ~CTCPFunctionClient() override;

  virtual void OnRetrying(Status status, const tdchar* text, int32_t* abortFlag);
  virtual void OnRetried(const tdchar* text);
  virtual void OnConfirmRetry(int32_t state);

  Status Connect(const char* host, int port);
  Status ConnectW(const tdchar* host, int port);
  // One request frame and its reply. *param: in, the request's param; out,
  // the param of the last reply frame received.
  Status Exchange(uint16_t type, const void* request, uint32_t length, uint16_t* replyType,
                  void* reply, uint32_t capacity, uint32_t* replyLength, uint32_t* param);
  // One command transaction (type 16) with the next sequence number.
  Status Command(uint16_t code, const void* request, uint32_t length, void* reply,
                 uint32_t capacity, uint32_t* replyLength);
  static void NotifyCommand(CTCPFunction* endpoint, Status status, const tdchar* text,
                            int* retry);
  void SetSearchWaitFactor(int factor);

  bool notified = false;
  int32_t abortFlag = 0;
  platform::CriticalSection transactionLock;
  platform::CriticalSection searchLock;
  int32_t searchCancelled = 0;
  int32_t searchWaitFactor = 0;
  uint8_t sequence = 0;
  RetryingHook retryingHook = nullptr;
  RetriedHook retriedHook = nullptr;
  ConfirmRetryHook confirmRetryHook = nullptr;
};

}  // namespace td

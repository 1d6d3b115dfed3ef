// The endpoint that talks to a controller host: connects to a dotted IPv4
// address and runs request/response transactions that never give up on their
// own — every failure goes to the hooks, and unless the application asks to
// stop, the client re-receives, resends or reconnects. While the host stays
// away the reconnect attempts of a transaction are spaced out: the first goes
// at once, then pauses of 5 ms doubling up to 1 s, until a reply arrives. The
// application's answer to each failure is asked for before the pause, so its
// stop never waits for one.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync.h"
#include "platform/thread_annotations.h"
#include "transport/endpoint.h"

namespace td {

class CTCPFunctionClient;

using RetryingHook = void (*)(CTCPFunctionClient* client, uint32_t status, const tdchar* text,
                              int32_t* abortFlag);
using RetriedHook = void (*)(CTCPFunctionClient* client, const tdchar* text);
using ConfirmRetryHook = void (*)(CTCPFunctionClient* client, int32_t state);

// What the application stores in abortFlag to end the transaction.
constexpr int32_t kAbortTransaction = 1;

// A reply frame with more payload than its transaction takes is read over up
// to this size (1 MiB, the size of a call's shared reply buffer), and the
// connection kept; a larger one is not read, and the connection closes.
constexpr uint32_t kSkippedReplyLimit = 1048576;

class CTCPFunctionClient : public CTCPFunction {
 public:
  CTCPFunctionClient();
  ~CTCPFunctionClient() override;

  // A step failed: marks the transaction as notified and asks retryingHook
  // (which may set *abortFlag to 1 to stop); without the hook, pauses 5 ms.
  virtual void OnRetrying(Status status, const tdchar* text, int32_t* abortFlag)
      EXCLUSIVE_LOCKS_REQUIRED(transactionLock);
  // A transaction succeeded after a reported failure: calls retriedHook.
  virtual void OnRetried(const tdchar* text);
  // Tells confirmRetryHook whether the connection is up (1) or down (0).
  virtual void OnConfirmRetry(int32_t state);

  // Connects to a dotted IPv4 host ("localhost", "" and null mean
  // 127.0.0.1; no name lookup). With a timeout the connect waits at most that
  // long (0xB000); without one as long as the system tries, and restarts the
  // command sequence. Either way the stop event ends the wait (7).
  Status Connect(const char* host, int port);
  // Connect with a UTF-16 host text.
  Status ConnectW(const tdchar* host, int port);
  // One request frame and its reply, with the retry policy. *param: in, the
  // request's param; out, the param of the last reply frame received. Frames
  // with param 3 answering a command (type 16) are interim and read over.
  // Every reply frame is taken whole: one whose payload does not fit in
  // `capacity` fails with TCP_TOO_LARGE, the connection kept at a frame
  // boundary when there was no `reply` buffer (up to kSkippedReplyLimit),
  // else closed.
  Status Exchange(uint16_t type, const void* request, uint32_t length, uint16_t* replyType,
                  void* reply, uint32_t capacity, uint32_t* replyLength, uint32_t* param)
      LOCKS_EXCLUDED(transactionLock);
  // One command transaction (type 16) with the next sequence number; 0x9000
  // when the reply names another command.
  Status Command(uint16_t code, const void* request, uint32_t length, void* reply,
                 uint32_t capacity, uint32_t* replyLength);
  // The NotifyFn of Exchange: reports "DoCmd:" + text through OnRetrying and
  // cancels the retry when the application set abortFlag. (Called only
  // inside Exchange, which holds transactionLock; through the endpoint's
  // function pointer the analysis cannot follow that.)
  static void NotifyCommand(CTCPFunction* endpoint, Status status, const tdchar* text,
                            int* retry) NO_THREAD_SAFETY_ANALYSIS;
  // Stores the LAN search's wait factor under searchLock.
  void SetSearchWaitFactor(int factor) LOCKS_EXCLUDED(searchLock);

  // Whether the transaction in progress reported a failure.
  bool notified GUARDED_BY(transactionLock) = false;
  // Set by the application's retrying hook, and by the owner of the client
  // on the thread that runs its transactions (a connection object: under
  // its callLock), to end the transaction.
  int32_t abortFlag = 0;
  platform::CriticalSection transactionLock;
  platform::CriticalSection searchLock;
  // Guarded by the LAN search's cancel lock (discovery/search.cc).
  int32_t searchCancelled = 0;
  int32_t searchWaitFactor GUARDED_BY(searchLock) = 0;
  uint8_t sequence = 0;
  // Atomics: the application sets them from any thread while a transaction
  // runs, and the notifications read them without a lock.
  std::atomic<RetryingHook> retryingHook{nullptr};
  std::atomic<RetriedHook> retriedHook{nullptr};
  std::atomic<ConfirmRetryHook> confirmRetryHook{nullptr};

 private:
  // Takes the next command sequence number in one indivisible step.
  uint8_t NextSequence();
  // The connect's wait for the connect event or the stop event, within
  // WaitLimit.
  Status ConnectOnEvents(platform::SocketHandle s, uint32_t address, uint16_t port,
                         const char* host, int portNumber);
};

}  // namespace td

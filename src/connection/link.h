// CTCPClientLink: one connection to one controller host — the command
// connection with its call lock, the application's retry hooks, and the
// alarm channel on which the host reports alarms back. A call marshals in a
// pair of 1 MiB buffers that it takes from the process's shared pairs for
// its duration (call_buffers.h), so an object holds no buffer of its own.
//
// Locks: callLock guards the command client as a whole (socket, address,
// wait limit) and is taken by every operation that uses it, a call taking
// its buffers under it; the client's transactionLock is taken inside it.
// The client's hooks and wait limit, the connected state and the stop are
// atomics, so the operations that only set or read them (the hook setters,
// IsConnected, StopCalls, the alarm thread's look at the wait limit) never
// wait for a transaction.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "connection/alarm_port.h"
#include "connection/commands.h"
#include "connection/marshal.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/thread_annotations.h"
#include "platform/types.h"
#include "transport/client.h"
#include "transport/stop_group.h"

namespace td {

// The host's command service.
constexpr int kCommandPort = 5566;
// The library's alarm listener.
constexpr int kAlarmPort = 5568;
// Receiver table entries; entry 0 is never used, so 63 receivers at most.
constexpr int kReceiverTableSize = 64;
// Largest alarm frame payload the channel reads.
constexpr uint32_t kAlarmFrameCapacity = 8192;
// The alarm connection's wait limit: the serving loop looks at the stop flag
// at least this often.
constexpr int kAlarmServeTimeoutMs = 3000;

// Receivers are application functions with the calling convention of the
// library's exports.
#if defined(_WIN32)
#  define TD_RECEIVER_CALL __stdcall
#else
#  define TD_RECEIVER_CALL
#endif

// A notification function of an alarm receiver: (data, wparam, lparam).
using AlarmFunction = void(TD_RECEIVER_CALL*)(intptr_t data, int32_t wparam, int32_t lparam);

struct AlarmReceiver {
  intptr_t kind = 0;  // 0 free; 1 a window; otherwise an AlarmFunction's address
  intptr_t data = 0;  // the window handle, or the value passed to the function
};

class CTCPClientLink;

// The command client of a connection object: the transport's client whose
// notifications also keep the object's connected state and honour its stop.
class CLinkClient final : public CTCPFunctionClient {
 public:
  explicit CLinkClient(CTCPClientLink& owner) : owner_(owner) {}
  // A stopped object's transaction ends at its next failure; otherwise the
  // retrying hook decides (5 ms pause without one).
  void OnRetrying(Status status, const tdchar* text, int32_t* abort) override
      EXCLUSIVE_LOCKS_REQUIRED(transactionLock);
  // Also keeps the object's connected state; on a stopped object it marks the
  // transaction as aborted and ends its next wait, so that even a stop that
  // came without a notification ends the transaction.
  void OnConfirmRetry(int32_t state) override;

 private:
  CTCPClientLink& owner_;
};

class CTCPClientLink {
 public:
  CTCPClientLink();
  virtual ~CTCPClientLink();
  CTCPClientLink(const CTCPClientLink&) = delete;
  CTCPClientLink& operator=(const CTCPClientLink&) = delete;

  // Runs on the alarm thread: accept, serve, listen again, until destruction.
  virtual void AlarmThreadProc();
  // Stores a receiver in the lowest free entry; E_FAIL with *index 0 when full.
  virtual Result RegisterAlarmReceiver(intptr_t kind, intptr_t data, int* index)
      LOCKS_EXCLUDED(receiverMutex);
  // Frees entry `index`; E_FAIL above 63.
  virtual Result UnregisterAlarmReceiver(uint32_t index) LOCKS_EXCLUDED(receiverMutex);
  // Notifies every receiver, outside the table's mutex; returns 0.
  virtual Result DispatchAlarm(int32_t wparam, int32_t lparam) LOCKS_EXCLUDED(receiverMutex);

  // Starts the alarm listener, then connects the command connection to
  // port 5566 of `host`; S_OK or E_FAIL.
  Result Connect(const char* host) LOCKS_EXCLUDED(callLock);
  // Clears the client's hooks and closes the command connection; 1 when one
  // was open. The alarm channel keeps running.
  int Disconnect() LOCKS_EXCLUDED(callLock);
  // Whether the command connection is up; does not wait for a transaction
  // in progress (it then tells the state that transaction saw last).
  bool IsConnected();
  // Wait limit of connect, send and receive on the command connection (0: none).
  void SetTimeout(int ms) LOCKS_EXCLUDED(callLock);
  // Ends every call on this object, from any thread: the call in progress
  // returns its transport failure at its next wait (a pending receive or
  // connect ends at once, a reconnect pause within a second), also where it
  // waits on a connection of its own (see WithCommandClient), and every later
  // call fails without traffic. For good: used when the object is closed.
  // (The client's stop event is set from any thread, without callLock.)
  void StopCalls() NO_THREAD_SAFETY_ANALYSIS;
  bool Stopping() const { return stopping_.load(); }

  // Runs `work(client, stops)` with the command client under callLock, for
  // exchanges outside the command table (file transfer set-ups, host file
  // queries). A connection of the work's own that it waits on belongs to
  // `stops` meanwhile, so that StopCalls ends that wait too.
  template <class Work>
  LOCKS_EXCLUDED(callLock)
  auto WithCommandClient(Work&& work)
      -> decltype(work(std::declval<CTCPFunctionClient&>(), std::declval<CStopGroup&>())) {
    WireLock lock(*this);
    return work(static_cast<CTCPFunctionClient&>(client), callStops_);
  }
  // When the client has no retrying hook: installs LinkRetrying and clears
  // the other two hooks; waits for a call in progress.
  void ArmHooks() LOCKS_EXCLUDED(callLock);
  void SetRetryingHook(RetryingHook hook);
  // (The client's hooks are atomics, and its wait factor has a lock of its
  // own: these two and SetSearchWaitFactor need no callLock.)
  void SetRetriedHook(RetriedHook hook) NO_THREAD_SAFETY_ANALYSIS;
  void SetConfirmRetryHook(ConfirmRetryHook hook) NO_THREAD_SAFETY_ANALYSIS;
  void SetSearchWaitFactor(int factor) NO_THREAD_SAFETY_ANALYSIS;

  // Starts the alarm thread on `port` unless it runs; false when the port
  // cannot be listened on (after the message box).
  bool StartAlarmListener(int port);
  // Tells a running alarm thread to stop and waits, at most `limitMs`, until
  // its procedure has returned, looking at the thread's own flag rather than
  // its handle: while the library is unloaded an ending thread cannot finish,
  // so its handle is never signalled. Once it returns the destructor waits
  // for nothing. False when no alarm thread was running.
  bool EndAlarmThreadForUnload(int limitMs);

  // Whether the calling thread is this object's alarm thread, where the
  // alarm receivers run.
  bool OnAlarmThread() const;
  // Destruction asked for on the alarm thread itself (a receiver that let
  // go of the object): the thread cannot wait for its own end, so it stops
  // serving and calls `destroy(context, this)` as its last step, when
  // nothing of it uses the object any more.
  using AlarmThreadEndFn = void (*)(void* context, CTCPClientLink* link);
  void DestroyAtAlarmThreadEnd(AlarmThreadEndFn destroy, void* context);

  // Whether the alarm thread runs, whether it listens for the host's alarm
  // connection, and its handle (null when none was started or it was closed).
  bool AlarmThreadRunning() const { return alarmRunning.load() == 1; }
  bool AlarmListening() const { return alarmServer.IsListening(); }
  platform::ThreadHandle AlarmThread() const { return alarmThread; }

  // The command connection's client, for a look at its address and hooks
  // while no call runs; exchanges go through WithCommandClient. (The
  // analysis does not follow the reference: its users keep to the rules.)
  CTCPFunctionClient& CommandClient() { return client; }
  // The application's retrying hook that LinkRetrying calls (null: none).
  RetryingHook AppRetryingHook() const { return tcpRetryingHook.load(); }

  // One command: `count` arguments of the calling function, in its order,
  // each widened to uintptr_t. The host's result; E_FAIL (172: -1) when the
  // transport failed; E_INVALIDARG when the code is unknown, the argument
  // count is wrong, or the request does not fit its buffer (nothing is sent).
  Result Invoke(uint16_t code, const uintptr_t* args, int count) LOCKS_EXCLUDED(callLock);

  // Command `Code` with the calling function's arguments; its row is found
  // when the program is compiled.
  template <uint16_t Code, class... A>
  Result Cmd(A... a) {
    static_assert(CommandArity(Code) >= 0, "no command has this code");
    static_assert(CommandArity(Code) == static_cast<int>(sizeof...(A)),
                  "arguments of the calling function, in its order");
    static constexpr const CommandRow* kRow = FindCommandRow(Code);
    const uintptr_t args[] = {Widen(a)..., 0};
    return InvokeRow(*kRow, args, static_cast<int>(sizeof...(A)));
  }

  // The client's retrying hook: ends the wait on the alarm connection, then
  // asks the application's TCPRetrying.
  static void LinkRetrying(CTCPFunctionClient* client, uint32_t status, const tdchar* text,
                           int32_t* abortFlag);

 private:
  friend class CLinkClient;

  // callLock for the life of the guard; on leaving, the connected state is
  // taken from the client.
  class SCOPED_CAPABILITY WireLock {
   public:
    explicit WireLock(CTCPClientLink& link) ACQUIRE(link.callLock)
        : link_(link), lock_(link.callLock) {}
    ~WireLock() RELEASE() { link_.connected_.store(link_.client.IsConnected()); }
    WireLock(const WireLock&) = delete;
    WireLock& operator=(const WireLock&) = delete;

   private:
    CTCPClientLink& link_;
    platform::Lock lock_;
  };

  // Clears the three hooks of the client.
  void ClearHooks() EXCLUSIVE_LOCKS_REQUIRED(callLock);

  template <class T>
  static uintptr_t Widen(T v) {
    if constexpr (std::is_pointer_v<T>)
      return reinterpret_cast<uintptr_t>(v);
    else
      return static_cast<uintptr_t>(v);
  }
  // Invoke with the command's row.
  Result InvokeRow(const CommandRow& row, const uintptr_t* args, int count)
      LOCKS_EXCLUDED(callLock);
  Result InvokeOwn(const CommandRow& row, const uintptr_t* args, int count)
      LOCKS_EXCLUDED(callLock);
  // The client's wait limit, an atomic: read without callLock.
  int CommandTimeout() NO_THREAD_SAFETY_ANALYSIS { return client.GetTimeout(); }
  void ServeAlarmConnection();
  // Sets the stop flag and ends the alarm thread's waits on the listener and
  // on the alarm connection; false when the thread was not running.
  bool SignalAlarmStop();
  // Stops the alarm thread, waits for it and closes its handle.
  void StopAlarmChannel();
  static uint32_t AlarmThreadMain(void* self);

  platform::CriticalSection callLock;
  CLinkClient client GUARDED_BY(callLock){*this};
  std::atomic<RetryingHook> tcpRetryingHook{nullptr};
  std::atomic<bool> connected_{false};
  std::atomic<bool> stopping_{false};
  // The connections of their own that calls wait on (StopCalls stops them).
  CStopGroup callStops_;

  // The alarm channel.
  std::atomic<int32_t> alarmStop{0};
  platform::ThreadHandle alarmThread = nullptr;
  // The alarm thread's id while its procedure runs (0: none), and what its
  // last step does with the object (see DestroyAtAlarmThreadEnd).
  std::atomic<uint32_t> alarmThreadId_{0};
  AlarmThreadEndFn alarmEndDestroy_ = nullptr;
  void* alarmEndContext_ = nullptr;
  platform::Mutex receiverMutex;
  std::atomic<int32_t> alarmRunning{0};
  int32_t alarmPort = 0;
  AlarmReceiver* receiverTable PT_GUARDED_BY(receiverMutex) = nullptr;
  CAlarmListener alarmServer;
  CTCPFunction alarmConnection;
};

}  // namespace td

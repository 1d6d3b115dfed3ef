// Runs a derived object's body on a worker thread of its own, with exactly
// one completion notification (OnFinish) per run.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/thread_annotations.h"
#include "transport/endpoint.h"

namespace td {

class CThread;
using ThreadHook = void (*)(CThread* thread);

class CThread : public virtual CTCPObject {
 public:
  CThread();
  // Waits for a running body without limit (a base destructor can no longer
  // ask the derived GetWaitTimeout), then releases the thread handle.
  ~CThread() override;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Called by Start before a thread is made; setting *veto refuses the start.
  virtual void OnBeforeStart(bool* veto);
  // First thing on the new thread: calls startHook.
  virtual void OnStart();
  // Once per run, when the body has returned: calls finishHook.
  virtual void OnFinish();
  // How long WaitForEndTimed waits: -1 no limit, 0 not at all, else ms.
  virtual void GetWaitTimeout(int* ms) = 0;
  // The body.
  virtual void Run() = 0;

  // Starts a thread running the body; false when one still runs, when vetoed
  // or when the system refuses a thread.
  bool Start() LOCKS_EXCLUDED(controlLock, stateLock);
  // True when no thread was running, or it ended (OnFinish then called here).
  bool WaitForEnd() LOCKS_EXCLUDED(controlLock, stateLock);
  // As WaitForEnd, within the time GetWaitTimeout gives; false on time-out.
  bool WaitForEndTimed() LOCKS_EXCLUDED(controlLock, stateLock);

  // Set by Start, under controlLock, before the thread runs its body; read
  // without a lock by the thread itself and by whoever destroys the object.
  platform::ThreadHandle threadHandle = nullptr;
  uint32_t threadId = 0;
  bool waiterPresent GUARDED_BY(stateLock) = false;
  // Start and the waits one at a time; stateLock is taken inside it.
  platform::CriticalSection controlLock ACQUIRED_BEFORE(stateLock);
  platform::CriticalSection stateLock;
  bool running GUARDED_BY(stateLock) = false;
  ThreadHook startHook = nullptr;
  ThreadHook finishHook = nullptr;

 private:
  static uint32_t ThreadProc(void* self);
  // Set by Start once threadHandle and threadId hold the new thread's.
  std::atomic<bool> handleStored_{false};
  // The wait of WaitForEnd (-1) and WaitForEndTimed; see there.
  bool WaitFor(int timeoutMs) LOCKS_EXCLUDED(controlLock, stateLock);
};

}  // namespace td

// Runs a derived object's body on a worker thread of its own, with exactly
// one completion notification (OnFinish) per run.
#pragma once

#include <cstdint>

#include "platform/sync.h"
#include "platform/thread.h"
#include "transport/endpoint.h"

namespace td {

class CThread;
using ThreadHook = void (*)(CThread* thread);

class CThread : public virtual CTCPObject {
 public:
  CThread();
  ~CThread() override;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  virtual void OnBeforeStart(bool* veto);
  virtual void OnStart();
  virtual void OnFinish();
  virtual void GetWaitTimeout(int* ms) = 0;
  virtual void Run() = 0;

  // True when a thread was started.
  bool Start();
  // True when no thread was running, or it ended.
  bool WaitForEnd();
  // As WaitForEnd, within the time GetWaitTimeout gives.
  bool WaitForEndTimed();

  platform::ThreadHandle threadHandle = nullptr;
  uint32_t threadId = 0;
  bool waiterPresent = false;
  platform::CriticalSection controlLock;
  platform::CriticalSection stateLock;
  bool running = false;
  ThreadHook startHook = nullptr;
  ThreadHook finishHook = nullptr;

 private:
  static uint32_t ThreadProc(void* self);
  bool WaitFor(int timeoutMs);
};

}  // namespace td

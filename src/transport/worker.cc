#include "transport/worker.h"

namespace td {

CThread::CThread() = default;

CThread::~CThread() {
  bool busy;
  {
    platform::Lock lock(stateLock);
    busy = running;
  }
  if (busy) WaitFor(platform::kWaitInfinite);
  if (threadHandle) platform::CloseThread(threadHandle);
  threadHandle = nullptr;
}

void CThread::OnBeforeStart(bool* veto) {}

void CThread::OnStart() {
  if (startHook) startHook(this);
}

void CThread::OnFinish() {
  if (finishHook) finishHook(this);
}

bool CThread::Start() {
  {
    platform::Lock control(controlLock);
    {
      platform::Lock state(stateLock);
      if (running) return false;
    }
    bool veto = false;
    OnBeforeStart(&veto);
    if (veto) return false;
    if (threadHandle) platform::CloseThread(threadHandle);
    // running is set before the thread can clear it.
    {
      platform::Lock state(stateLock);
      running = true;
    }
    handleStored_.store(false);
    threadHandle = platform::StartThread(&CThread::ThreadProc, this, &threadId);
    if (!threadHandle) {
      platform::Lock state(stateLock);
      running = false;
      return false;
    }
  }
  // The thread's body waits until its handle and id are stored: a body that
  // ends at once, with a completion that destroys the object, must find
  // them to know that it runs on this thread. The flag is the last thing
  // Start touches, its locks left before; the object may be gone right after.
  handleStored_.store(true);
  return true;
}

uint32_t CThread::ThreadProc(void* raw) {
  auto* self = static_cast<CThread*>(raw);
  while (!self->handleStored_.load()) platform::SleepMs(0);
  self->OnStart();
  self->Run();
  bool waiter;
  {
    platform::Lock state(self->stateLock);
    self->running = false;
    waiter = self->waiterPresent;
  }
  // With a waiter present the waiter calls OnFinish once its wait ends; the
  // object may be gone after OnFinish, so nothing here touches it again.
  if (!waiter) self->OnFinish();
  return 0;
}

bool CThread::WaitFor(int timeoutMs) {
  bool finished;
  {
    platform::Lock control(controlLock);
    {
      platform::Lock state(stateLock);
      if (!running) return true;
      waiterPresent = true;
    }
    if (timeoutMs != 0) platform::WaitForThread(threadHandle, timeoutMs);
    platform::Lock state(stateLock);
    waiterPresent = false;
    // The body's end is decided under stateLock: if it ended while we were
    // present, its thread left OnFinish to us, even if our wait ran out in
    // the same moment.
    finished = !running;
  }
  if (finished) OnFinish();
  return finished;
}

bool CThread::WaitForEnd() { return WaitFor(platform::kWaitInfinite); }

bool CThread::WaitForEndTimed() {
  int ms = 0;
  GetWaitTimeout(&ms);
  return WaitFor(ms < 0 ? platform::kWaitInfinite : ms);
}

}  // namespace td

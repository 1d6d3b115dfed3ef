// Threads on Windows: _beginthreadex (so the C runtime is set up for the
// thread) and a wait on the thread handle.
#include "platform/thread.h"

#include <process.h>
#include <windows.h>

namespace td::platform {

namespace {

struct Start {
  ThreadProc proc;
  void* argument;
};

unsigned __stdcall Trampoline(void* raw) {
  Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  return start.proc(start.argument);
}

}  // namespace

ThreadHandle StartThread(ThreadProc proc, void* argument, uint32_t* threadId) {
  auto* start = new Start{proc, argument};
  unsigned id = 0;
  uintptr_t h = _beginthreadex(nullptr, 0, Trampoline, start, 0, &id);
  if (h == 0) {
    delete start;
    return nullptr;
  }
  if (threadId) *threadId = id;
  return reinterpret_cast<ThreadHandle>(h);
}

bool WaitForThread(ThreadHandle thread, int timeoutMs) {
  if (!thread) return false;
  DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  return WaitForSingleObject(reinterpret_cast<HANDLE>(thread), limit) == WAIT_OBJECT_0;
}

void CloseThread(ThreadHandle thread) {
  if (thread) CloseHandle(reinterpret_cast<HANDLE>(thread));
}

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void SleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace td::platform

// Threads on Windows: _beginthreadex (so the C runtime is set up for the
// thread) and a wait on the thread handle.
#include "platform/thread.h"

#include <windows.h>
#include <process.h>

namespace td::platform {

namespace {

struct Start {
  ThreadProc proc;
  void* argument;
  HANDLE running;  // set once the thread is past the loader's thread attach
};

unsigned __stdcall Trampoline(void* raw) {
  Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  ::SetEvent(start.running);
  return start.proc(start.argument);
}

}  // namespace

// A new thread first takes the loader lock to notify the loaded DLLs, and
// runs none of its procedure before. An unload that came first (FreeLibrary
// holds the loader lock while the library's detach step waits for its
// threads' last steps) would wait for ever, and the thread would later start
// in code that is gone. So a start returns only once the thread runs, or has
// ended without running (the process is exiting).
ThreadHandle StartThread(ThreadProc proc, void* argument, uint32_t* threadId) {
  HANDLE running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!running) return nullptr;
  auto* start = new Start{proc, argument, running};
  unsigned id = 0;
  // The size is the stack's reservation of address space, not only its
  // first commit.
  uintptr_t h = _beginthreadex(nullptr, kThreadStackBytes, Trampoline, start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  if (h == 0) {
    delete start;
    CloseHandle(running);
    return nullptr;
  }
  HANDLE handles[2] = {running, reinterpret_cast<HANDLE>(h)};
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  CloseHandle(running);
  if (threadId) *threadId = id;
  return reinterpret_cast<ThreadHandle>(h);
}

bool WaitForThread(ThreadHandle thread, int timeoutMs) {
  if (!thread) return false;
  DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  return WaitForSingleObject(reinterpret_cast<HANDLE>(thread), limit) == WAIT_OBJECT_0;
}

// A thread that has taken its last step exits in an instant, unless the
// library is being unloaded: its exit then waits for the loader lock that the
// unloading thread holds.
constexpr DWORD kThreadExitMs = 50;

void WaitForThreadLastStep(ThreadHandle thread, EventHandle lastStep) {
  if (!thread) return;
  // At process exit the thread may have been ended before its last step:
  // its handle is signalled then.
  HANDLE handles[2] = {reinterpret_cast<HANDLE>(lastStep), reinterpret_cast<HANDLE>(thread)};
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  WaitForSingleObject(reinterpret_cast<HANDLE>(thread), kThreadExitMs);
}

void CloseThread(ThreadHandle thread) {
  if (thread) CloseHandle(reinterpret_cast<HANDLE>(thread));
}

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void SleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace td::platform

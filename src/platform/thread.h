// Threads and sleeping.
#pragma once

#include <cstdint>

#include "platform/event.h"

namespace td::platform {

using ThreadHandle = struct ThreadObject*;
using ThreadProc = uint32_t (*)(void* argument);

// The stack of every thread the library starts (alarm threads, the alarm
// port's thread, transfer workers). Their own code needs a few KiB; the rest
// is room for the application's alarm and completion functions and message
// boxes. The systems' defaults (1 to 8 MiB) would make each connection
// handle's alarm thread reserve that much address space, which limits how
// many handles a 32-bit process can hold.
constexpr uint32_t kThreadStackBytes = 256u * 1024u;

// Starts a thread with a stack of kThreadStackBytes (more under the
// sanitizers, whose checks use more stack); null on failure. On Windows it
// returns only once the new thread has passed the loader, so it is never
// called while the loader lock is held (from DllMain).
ThreadHandle StartThread(ThreadProc proc, void* argument, uint32_t* threadId);
// Waits for the thread to end: true when it ended within `timeoutMs`
// (-1: no limit; 0: only looks).
bool WaitForThread(ThreadHandle thread, int timeoutMs);
// Waits until `thread` has set `lastStep` (the last thing its procedure does)
// or has ended, then briefly for the thread to exit. On Windows that exit may
// wait for the loader lock while the library is unloaded, so it is not awaited
// for long; on POSIX the thread is joined and runs no more library code.
void WaitForThreadLastStep(ThreadHandle thread, EventHandle lastStep);
// Releases the handle; the thread itself is not affected.
void CloseThread(ThreadHandle thread);
uint32_t CurrentThreadId();

void SleepMs(uint32_t ms);

}  // namespace td::platform

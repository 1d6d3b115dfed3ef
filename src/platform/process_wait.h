// Waiting for another process to end.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td::platform {

// A process opened for waiting only.
using ProcessHandle = struct ProcessObject*;

// A wait of WaitForProcessEnd without a limit.
constexpr uint32_t kProcessWaitForever = 0xFFFFFFFFu;

enum class ProcessWait { kEnded, kTimedOut, kFailed };

// Opens the process with id `pid` with the right to wait for it and no other;
// null when there is no such process or it may not be opened.
ProcessHandle OpenProcessForWait(uint32_t pid);
// Waits at most `timeoutMs` milliseconds (kProcessWaitForever: no limit) for
// the process to end.
ProcessWait WaitForProcessEnd(ProcessHandle process, uint32_t timeoutMs);
// Closes the handle (the process goes on); null does nothing.
void CloseProcessHandle(ProcessHandle process);

}  // namespace td::platform

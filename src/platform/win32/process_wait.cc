// Waiting for a process on Windows: OpenProcess with SYNCHRONIZE access and
// WaitForSingleObject.
#include "platform/process_wait.h"

#include <windows.h>

namespace td::platform {

struct ProcessObject {
  HANDLE handle;
};

ProcessHandle OpenProcessForWait(uint32_t pid) {
  // SYNCHRONIZE is all that waiting needs, and FALSE keeps child processes from inheriting the
  // handle.
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  return h ? new ProcessObject{h} : nullptr;
}

ProcessWait WaitForProcessEnd(ProcessHandle process, uint32_t timeoutMs) {
  if (!process) return ProcessWait::kFailed;
  // The timeout passes through unconverted because kProcessWaitForever has the same value as
  // INFINITE, 0xFFFFFFFF; a timeout of 0 only looks.
  switch (WaitForSingleObject(process->handle, timeoutMs)) {
    case WAIT_OBJECT_0:
      return ProcessWait::kEnded;
    case WAIT_TIMEOUT:
      return ProcessWait::kTimedOut;
    default:
      return ProcessWait::kFailed;
  }
}

void CloseProcessHandle(ProcessHandle process) {
  if (!process) return;
  CloseHandle(process->handle);
  delete process;
}

}  // namespace td::platform

// Waiting for a process on POSIX: a process descriptor (pidfd_open) that
// poll reports readable once the process has ended. Where the kernel has no
// process descriptors, the process is looked for with kill(pid, 0) every few
// milliseconds instead.
#include "platform/process_wait.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace td::platform {

struct ProcessObject {
  int fd;  // the process descriptor, or -1 when polling with kill
  pid_t pid;
};

namespace {

// The pause between two looks at a process without a descriptor.
constexpr long kLookPauseNs = 5 * 1000 * 1000;

bool Exists(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

int OpenDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until `end` (at most what poll takes), or -1 for ever.
int PollSlice(bool forever, Clock::time_point end) {
  if (forever) return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

}  // namespace

ProcessHandle OpenProcessForWait(uint32_t pid) {
  if (pid == 0 || pid > 0x7FFFFFFF) return nullptr;
  const pid_t id = static_cast<pid_t>(pid);
  const int fd = OpenDescriptor(id);
  if (fd >= 0) return new ProcessObject{fd, id};
  if (errno != ENOSYS || !Exists(id)) return nullptr;
  return new ProcessObject{-1, id};
}

ProcessWait WaitForProcessEnd(ProcessHandle process, uint32_t timeoutMs) {
  if (!process) return ProcessWait::kFailed;
  const bool forever = timeoutMs == kProcessWaitForever;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  for (;;) {
    const int slice = PollSlice(forever, end);
    if (process->fd >= 0) {
      pollfd p = {process->fd, POLLIN, 0};
      const int n = poll(&p, 1, slice);
      if (n > 0) return ProcessWait::kEnded;
      if (n < 0 && errno != EINTR) return ProcessWait::kFailed;
    } else {
      if (!Exists(process->pid)) return ProcessWait::kEnded;
      if (slice != 0) {
        const timespec pause = {0, kLookPauseNs};
        nanosleep(&pause, nullptr);
      }
    }
    if (slice == 0) return ProcessWait::kTimedOut;
  }
}

void CloseProcessHandle(ProcessHandle process) {
  if (!process) return;
  if (process->fd >= 0) close(process->fd);
  delete process;
}

}  // namespace td::platform

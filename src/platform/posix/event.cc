// Event objects on POSIX: an atomic state per event plus an eventfd that wakes
// a poll when the event is set; a wait polls all of them and the sockets
// selected on them. A blocked wait sleeps in poll and costs nothing; SetEvent
// from another thread ends it at once.
#include "platform/event.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/posix/event_object.h"
#include "platform/socket.h"

namespace td::platform {

namespace {

// As many events as one Windows wait takes (MAXIMUM_WAIT_OBJECTS).
constexpr int kMaxWaitEvents = 64;

// What poll must watch on a selected socket for the events still to come.
// POLLRDHUP tells a peer's close from plain data without a peek.
short SocketPollMask(const EventObject& e) {
  short want = 0;
  if ((e.mask & (kFdRead | kFdAccept | kFdClose)) && !e.closeReported) want |= POLLIN | POLLRDHUP;
  if ((e.mask & kFdConnect) && !e.connectReported) want |= POLLOUT;
  if (e.mask & kFdWrite) want |= POLLOUT;
  return want;
}

void DrainWakeups(EventObject* e) {
  uint64_t value;
  while (read(e->fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
  }
}

// True when the event's own state is set; an auto-reset event is taken
// (false when another waiter took it first).
bool TakeSignal(EventObject* e) {
  if (e->manualReset) return e->signalled.load();
  if (!e->signalled.exchange(false)) return false;
  DrainWakeups(e);
  return true;
}

}  // namespace

EventHandle CreateEvent(bool manualReset, bool initiallySet) {
  int fd = eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    SaveErrno();
    return nullptr;
  }
  auto* e = new EventObject;
  e->fd = fd;
  e->manualReset = manualReset;
  e->signalled = initiallySet;
  return e;
}

bool SetEvent(EventHandle event) {
  if (!event) return false;
  event->signalled.store(true);
  uint64_t one = 1;
  if (write(event->fd, &one, sizeof one) != static_cast<ssize_t>(sizeof one) && errno != EAGAIN) {
    SaveErrno();
    return false;
  }
  return true;
}

bool ResetEvent(EventHandle event) {
  if (!event) return false;
  // Only an event that was set has wake-ups to drain: resetting the socket
  // events after every enumeration costs no system call.
  if (event->signalled.exchange(false)) DrainWakeups(event);
  return true;
}

bool EventIsSet(EventHandle event) { return event && event->signalled.load(); }

bool CloseEvent(EventHandle event) {
  if (!event) {
    SetLastSocketError(10022);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(SelectionLock());
    if (event->socket >= 0) ForgetSelection(event->socket);
  }
  close(event->fd);
  delete event;
  return true;
}

int WaitForEvents(const EventHandle* events, int count, int timeoutMs) {
  if (count <= 0 || count > kMaxWaitEvents || !events) {
    SetLastSocketError(10022);
    return kWaitFailed;
  }
  for (int i = 0; i < count; ++i) {
    if (!events[i]) {
      SetLastSocketError(10022);
      return kWaitFailed;
    }
  }
  using Clock = std::chrono::steady_clock;
  const bool limited = timeoutMs >= 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);

  // Each event's own descriptor, followed by its socket's when one is selected.
  pollfd fds[2 * kMaxWaitEvents];
  int socketSlot[kMaxWaitEvents];  // index into fds of event i's socket, or -1
  for (;;) {
    // An event already set ends the wait without sleeping, unless a socket of
    // a lower index may be ready too (the lowest index wins): then only look.
    bool anySet = false;
    for (int i = 0; i < count && !anySet; ++i) anySet = events[i]->signalled.load();

    nfds_t used = 0;
    for (int i = 0; i < count; ++i) {
      fds[used++] = {events[i]->fd, POLLIN, 0};
      socketSlot[i] = -1;
      const int socket = events[i]->socket;
      short want = socket >= 0 ? SocketPollMask(*events[i]) : 0;
      if (want) {
        socketSlot[i] = static_cast<int>(used);
        fds[used++] = {socket, want, 0};
      }
    }
    int wait = -1;
    if (anySet) {
      wait = 0;
    } else if (limited) {
      // Rounded up: poll counts whole milliseconds, and a remainder rounded
      // down would be spent calling it again and again with no wait at all.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    int n = poll(fds, used, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      SaveErrno();
      return kWaitFailed;
    }
    int fdIndex = 0;
    for (int i = 0; i < count; ++i) {
      const pollfd& own = fds[fdIndex];
      fdIndex += socketSlot[i] >= 0 ? 2 : 1;
      if (socketSlot[i] >= 0 && fds[socketSlot[i]].revents != 0) {
        if (events[i]->socket == fds[socketSlot[i]].fd) {
          events[i]->revents = fds[socketSlot[i]].revents;
          events[i]->reventsFresh = true;
        }
        return i;
      }
      if (TakeSignal(events[i])) return i;
      // A wake-up left over from a set that a reset already undid.
      if (own.revents & POLLIN) DrainWakeups(events[i]);
    }
    if (n == 0 && !anySet && limited && Clock::now() >= deadline) return kWaitTimeout;
  }
}

}  // namespace td::platform

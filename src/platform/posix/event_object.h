// The POSIX event object and its socket selection, shared by event.cc and
// socket.cc (nothing outside posix/ sees it).
#pragma once

#include <atomic>
#include <mutex>

namespace td::platform {

// `signalled` is the event's own state; the eventfd only wakes a poll when
// it is set. A socket selected on the event is folded into every wait on it,
// so its network events signal it too.
//
// The selection fields are changed only under SelectionLock, and read by a
// wait without it: each is atomic, so a wait takes no lock of its own.
struct EventObject {
  int fd = -1;
  bool manualReset = true;
  std::atomic<bool> signalled{false};
  // The socket selected on this event (-1: none) and its network events.
  std::atomic<int> socket{-1};
  std::atomic<long> mask{0};
  // A connect and a close are reported once, as Winsock does.
  std::atomic<bool> connectReported{false};
  std::atomic<bool> closeReported{false};
  // What the last wait saw on the socket, for the enumeration that follows
  // it; spares that enumeration a system call of its own.
  std::atomic<short> revents{0};
  std::atomic<bool> reventsFresh{false};
};

// Guards the changes of the selection fields of every EventObject and the
// socket table.
std::mutex& SelectionLock();
// Forgets the selection of socket `fd` (when it is closed or reselected).
void ForgetSelection(int fd);

// The Winsock error number for an errno value (socket_errors.cc).
int WinsockErrorFromErrno(int error);
// Stores errno, mapped, as the calling thread's last socket error.
void SaveErrno();

}  // namespace td::platform

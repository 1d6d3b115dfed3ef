// Event objects on Windows: kernel events, waited on with
// WaitForMultipleObjects; sockets signal them through WSAEventSelect.
#include "platform/event.h"

#include <winsock2.h>
#include <windows.h>

// windows.h names CreateEventW CreateEvent; ours is the seam's function.
#undef CreateEvent

namespace td::platform {

namespace {
HANDLE H(EventHandle e) { return reinterpret_cast<HANDLE>(e); }
}  // namespace

EventHandle CreateEvent(bool manualReset, bool initiallySet) {
  HANDLE h =
      ::CreateEventW(nullptr, manualReset ? TRUE : FALSE, initiallySet ? TRUE : FALSE, nullptr);
  if (!h) {
    WSASetLastError(static_cast<int>(GetLastError()));
    return nullptr;
  }
  return reinterpret_cast<EventHandle>(h);
}

bool SetEvent(EventHandle event) { return event && ::SetEvent(H(event)) != FALSE; }

bool ResetEvent(EventHandle event) { return event && ::ResetEvent(H(event)) != FALSE; }

bool EventIsSet(EventHandle event) {
  return event && WaitForSingleObject(H(event), 0) == WAIT_OBJECT_0;
}

// WSACloseEvent rather than CloseHandle: it is the call that refuses with
// WSAEINPROGRESS while a blocking Winsock call runs on the thread.
bool CloseEvent(EventHandle event) { return event && WSACloseEvent(H(event)) != FALSE; }

int WaitForEvents(const EventHandle* events, int count, int timeoutMs) {
  if (!events || count <= 0 || count > MAXIMUM_WAIT_OBJECTS) {
    WSASetLastError(WSA_INVALID_PARAMETER);
    return kWaitFailed;
  }
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  for (int i = 0; i < count; ++i) handles[i] = H(events[i]);
  DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  DWORD r = WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, limit);
  if (r == WAIT_TIMEOUT) return kWaitTimeout;
  if (r < WAIT_OBJECT_0 + static_cast<DWORD>(count)) return static_cast<int>(r - WAIT_OBJECT_0);
  if (r == WAIT_FAILED) WSASetLastError(static_cast<int>(GetLastError()));
  return kWaitFailed;
}

}  // namespace td::platform

// Event objects and waits on several of them with a limit.
#pragma once

#include <cstdint>

namespace td::platform {

// An event object: signalled by SetEvent, waited on by WaitForEvents; a
// socket's network events can be selected on it (socket.h), which then
// signal it as well.
using EventHandle = struct EventObject*;

constexpr int kWaitInfinite = -1;
constexpr int kWaitTimeout = -1;  // WaitForEvents: the limit passed
constexpr int kWaitFailed = -2;   // WaitForEvents: the wait itself failed

// Creates an event; null on failure (LastSocketError tells why).
EventHandle CreateEvent(bool manualReset, bool initiallySet);
// Signals the event; false on failure.
bool SetEvent(EventHandle event);
// Clears the event; false on failure.
bool ResetEvent(EventHandle event);
// True when a manual-reset event is set; the event stays as it is.
bool EventIsSet(EventHandle event);
// Closes the event; false while a blocking socket call is in progress
// (LastSocketError() is then 10036) or on another failure.
bool CloseEvent(EventHandle event);

// Waits until one of `count` events is signalled (or its socket has one of the
// selected network events). Returns the lowest such index, kWaitTimeout after
// `timeoutMs` (kWaitInfinite or any negative value: no limit), or kWaitFailed.
// An auto-reset event is reset by the wait that reports it.
int WaitForEvents(const EventHandle* events, int count, int timeoutMs);

}  // namespace td::platform

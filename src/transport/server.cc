#include "transport/server.h"

namespace td {

namespace {
// Any local IPv4 address (INADDR_ANY is 0 in either byte order).
constexpr uint32_t kAnyAddress = 0;
}  // namespace

Status CTCPFunctionServer::Listen(int portNumber) {
  if (!started) return TCP_NOT_STARTED;
  try {
    if (socket != platform::kInvalidSocket) Close();
    platform::SocketHandle s = platform::CreateStreamSocket();
    if (s == platform::kInvalidSocket) return TCP_NO_SOCKET;
    Status st = Attach(s);
    if (st != TCP_OK) {
      platform::CloseSocket(s);
      return st;
    }
    uint16_t bound = 0;
    if (platform::SetReuseAddress(socket, true) != 0 ||
        platform::Bind(socket, kAnyAddress, static_cast<uint16_t>(portNumber)) != 0 ||
        platform::LocalAddress(socket, nullptr, &bound) != 0 || platform::Listen(socket, -1) != 0) {
      st = LastSocketStatus();
      Close();
      return st;
    }
    port = bound;
    return TCP_OK;
  } catch (...) {
    Close();
    return TCP_FAILED;
  }
}

Status CTCPFunctionServer::Accept(CTCPFunction& connection) {
  if (!started) return TCP_NOT_STARTED;
  if (socket == platform::kInvalidSocket) return TCP_NOT_LISTENING;
  try {
    platform::EventSelect(socket, socketEvent, platform::kFdAccept);
    platform::EventHandle events[2] = {socketEvent, stopEvent};
    int which = platform::WaitForEvents(events, 2, WaitLimit());
    if (which == 0) {
      uint32_t peer = 0;
      platform::SocketHandle s = platform::Accept(socket, &peer, nullptr);
      if (s == platform::kInvalidSocket) return LastSocketStatus();
      platform::ResetEvent(socketEvent);
      return connection.AttachAccepted(s, peer);
    }
    // The stop event is left set: the server is being shut down, and every
    // later accept must end at once as well.
    if (which == 1) return TCP_STOPPED;
    if (which == platform::kWaitTimeout) return TCP_WAIT_TIMEOUT;
    // The one place where the raw Winsock number is the status.
    if (which == platform::kWaitFailed) return static_cast<Status>(platform::LastSocketError());
    return TCP_FAILED;
  } catch (...) {
    return TCP_FAILED;
  }
}

}  // namespace td

#include "tools/tdhost/listener.h"

#include "transport/endpoint.h"

namespace tdhost {

namespace p = td::platform;

td::Status ListenOn(uint32_t address, uint16_t port, p::SocketHandle* out, int* socketError) {
  *out = p::kInvalidSocket;
  if (socketError) *socketError = 0;
  const p::SocketHandle s = p::CreateStreamSocket();
  if (s == p::kInvalidSocket) {
    if (socketError) *socketError = p::LastSocketError();
    return TCP_NO_SOCKET;
  }
  if (p::SetReuseAddress(s, true) != 0 || p::Bind(s, address, port) != 0 || p::Listen(s, -1) != 0) {
    if (socketError) *socketError = p::LastSocketError();
    const td::Status status = td::CTCPFunction::LastSocketStatus();
    p::CloseSocket(s);
    return status ? status : static_cast<td::Status>(TCP_FAILED);
  }
  *out = s;
  return TCP_OK;
}

}  // namespace tdhost

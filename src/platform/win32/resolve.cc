#include "platform/resolve.h"

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include "platform/socket.h"

namespace td::platform {

namespace {

std::string Dotted(const in_addr& address) {
  char text[16];
  FormatIPv4(address.s_addr, text);
  return text;
}

}  // namespace

int ResolveHostIPv4(const std::string& host, std::string* dotted) {
  if (host == "localhost") {
    *dotted = "127.0.0.1";
    return 0;
  }
  if (SocketStartup() != 0) return kWsaTryAgain;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // Dotted text first, without the name service.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0) {
    hints.ai_flags = 0;
    rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  }
  int outcome = 0;
  if (rc != 0 || !found) {
    // Only a temporary name service failure keeps its own code; any other error, or success with
    // an empty list, counts as not found.
    outcome = rc == WSATRY_AGAIN ? kWsaTryAgain : kWsaHostNotFound;
  } else {
    *dotted = Dotted(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    freeaddrinfo(found);
  }
  SocketCleanup();
  return outcome;
}

}  // namespace td::platform

#include "platform/resolve.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace td::platform {

namespace {

std::string Dotted(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
  wsprintfA(text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

}  // namespace

int ResolveHostIPv4(const std::string& host, std::string* dotted) {
  if (host == "localhost") {
    *dotted = "127.0.0.1";
    return 0;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return kWsaTryAgain;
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
    outcome = rc == WSATRY_AGAIN ? kWsaTryAgain : kWsaHostNotFound;
  } else {
    *dotted = Dotted(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    freeaddrinfo(found);
  }
  WSACleanup();
  return outcome;
}

}  // namespace td::platform

/*
 * Turns a host name into dotted IPv4 text, trying a literal address first, then the fixed name
 * localhost, and only then the system resolver.
 */
#include "platform/resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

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
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
    *dotted = Dotted(address);
    return 0;
  }
  if (host == "localhost") {
    *dotted = "127.0.0.1";
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // Only EAI_AGAIN is reported as worth retrying; every other failure, or an empty result, counts
  // as host not found, and `dotted` stays untouched.
  if (rc != 0 || !found) return rc == EAI_AGAIN ? kWsaTryAgain : kWsaHostNotFound;
  *dotted = Dotted(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
  freeaddrinfo(found);
  return 0;
}

}  // namespace td::platform

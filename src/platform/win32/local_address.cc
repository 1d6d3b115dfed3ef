// The local address on Windows: the addresses of the local host name, the
// first that is not a loopback address, else the first of them.
#include "platform/local_address.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>

namespace td::platform {

namespace {

// The host name buffer: Winsock's names are at most 256 bytes.
constexpr int kHostNameSize = 256;

}  // namespace

bool LocalIPv4Address(uint32_t* address) {
  char name[kHostNameSize] = {};
  if (gethostname(name, kHostNameSize - 1) != 0) return false;
  const hostent* h = gethostbyname(name);
  if (!h || h->h_addrtype != AF_INET || h->h_length != 4 || !h->h_addr_list) return false;
  bool any = false;
  uint32_t first = 0;
  for (char** a = h->h_addr_list; *a; ++a) {
    uint32_t v;
    std::memcpy(&v, *a, sizeof v);
    if (!IsLoopbackIPv4(v)) {
      *address = v;
      return true;
    }
    if (!any) first = v;
    any = true;
  }
  if (any) *address = first;
  return any;
}

}  // namespace td::platform

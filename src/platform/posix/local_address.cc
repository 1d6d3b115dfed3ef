// The local address on POSIX: the interfaces that are up, in the order the
// system lists them. The host name is not resolved: on many machines it
// maps to 127.0.1.1 only, and where the name service is out of reach
// (a private network) the lookup would stall.
#include "platform/local_address.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace td::platform {

bool LocalIPv4Address(uint32_t* address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false, loopbackFound = false;
  uint32_t loopback = 0;
  for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
    const uint32_t v = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
    if (IsLoopbackIPv4(v)) {
      if (!loopbackFound) loopback = v;
      loopbackFound = true;
      continue;
    }
    *address = v;
    found = true;
  }
  freeifaddrs(list);
  if (!found && loopbackFound) {
    *address = loopback;
    found = true;
  }
  return found;
}

}  // namespace td::platform

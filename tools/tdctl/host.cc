#include "tools/tdctl/host.h"

#include <cstdlib>

#include "platform/resolve.h"
#include "tools/tdctl/parse.h"

namespace tdctl {

namespace {

// Digits and dots only: meant as an address, never sent to the name service
// (which would read "1.2.3" as 1.2.0.3).
bool LooksNumeric(const std::string& host) {
  for (char c : host)
    if (c != '.' && (c < '0' || c > '9')) return false;
  return true;
}

}  // namespace

bool ResolveCommandHost(Options* o, std::string* error) {
  const std::string text = HostToResolve(o, std::getenv(kHostVariable));
  if (LooksNumeric(text)) {
    if (IsHostAddress(text)) {
      o->host = text;
      return true;
    }
    *error = text + ": not a dotted IPv4 address";
    return false;
  }
  std::string dotted;
  if (td::platform::ResolveHostIPv4(text, &dotted) != 0) {
    *error = text + ": the name does not resolve to an IPv4 address";
    return false;
  }
  o->host = dotted;
  return true;
}

}  // namespace tdctl

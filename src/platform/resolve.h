// Host names to IPv4 addresses, for tools that accept a name where the
// library takes dotted text only.
#pragma once

#include <string>

namespace td::platform {

// Outcomes of ResolveHostIPv4 besides 0, as Winsock numbers them.
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;

// The first IPv4 address of `host` (a name or dotted text) as dotted text in
// `dotted`; 0 on success, else kWsaHostNotFound or kWsaTryAgain. Dotted text
// and "localhost" never ask the name service.
int ResolveHostIPv4(const std::string& host, std::string* dotted);

}  // namespace td::platform

// An endpoint that listens on a TCP port and hands each accepted connection
// to another endpoint.
#pragma once

#include "transport/endpoint.h"

namespace td {

class CTCPFunctionServer : public CTCPFunction {
 public:
  // Listens on `port` of every local IPv4 address (0: the system chooses).
  Status Listen(int port);
  // Accepts one connection into `connection`.
  Status Accept(CTCPFunction& connection);
};

}  // namespace td

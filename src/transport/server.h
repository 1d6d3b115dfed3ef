// An endpoint that listens on a TCP port and hands each accepted connection
// to another endpoint.
#pragma once

#include "transport/endpoint.h"

namespace td {

class CTCPFunctionServer : public CTCPFunction {
 public:
  // Listens on `port` of every local IPv4 address (0: the system chooses);
  // the port member then holds the port actually bound.
  Status Listen(int port);
  // Waits (GetTimeout, 0: no limit) for one connection and attaches it to
  // `connection`. A stop returns 7 and stays set for every later Accept.
  Status Accept(CTCPFunction& connection);
};

}  // namespace td

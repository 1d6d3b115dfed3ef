// The simulated controller hosts of the network tests, on 127.0.0.1 to
// 127.0.0.4: started in this process, or — when TD_HOST_CONTROL names the
// control address of a running tdhost program (the Windows build under
// Wine) — reached through that address.
#pragma once

#include <memory>
#include <string>

#include "connection/link.h"
#include "support/host_control.h"

namespace td::test {

// The addresses the hosts serve on.
extern const char* const kHostAddresses[4];

// Runs one control line ("@ADDR ..." for a host other than 127.0.0.1) and
// returns its answer.
std::string HostControl(const std::string& line);
// As HostControl, and the answer must begin with "ok".
std::string HostOk(const std::string& line);
// Clears faults, logs, models and alarm connections of every host.
void ResetHosts();

// A retrying hook that stops at the first failure, so that a failed call
// returns at once; counts the notifications.
void AbortAtOnce(CTCPFunctionClient* client, uint32_t status, const tdchar* text,
                 int32_t* abortFlag);
int AbortCount();

// A connection object connected to `host` with AbortAtOnce and a wait limit.
std::unique_ptr<CTCPClientLink> NewLink(const char* host = "127.0.0.1", int timeoutMs = 2000);

}  // namespace td::test

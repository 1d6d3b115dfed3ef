// Why a host could not start listening, in words: the few transport statuses
// that creating, binding and listening on a socket can end with.
#pragma once

#include <string>

#include "transport/status.h"

namespace tdhost {

// "address in use", "not an address of this machine", …; `socketError` (the
// system's socket error of the failed step, 0 when unknown) tells a refusal
// for want of privileges from other failures, and `port` whether privileges
// are what a low port needs. "failed (status 0x…)" for a status that
// listening does not produce.
std::string ListenFailureWords(td::Status status, int socketError = 0, int port = 0);

}  // namespace tdhost

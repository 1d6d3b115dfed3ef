// Why a host could not start listening, in words: the few transport statuses
// that creating, binding and listening on a socket can end with.
#pragma once

#include <string>

#include "transport/status.h"

namespace tdhost {

// "address in use", "not an address of this machine", …; "failed (status
// 0x…)" for a status that listening does not produce.
std::string ListenFailureWords(td::Status status);

}  // namespace tdhost

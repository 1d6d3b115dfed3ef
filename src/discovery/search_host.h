// The LAN search on a connection object's command client.
#pragma once

#include "connection/link.h"

namespace td {

// SearchLan on `link`'s command client, then the question box closed:
// 0 found (address in `serverAddress`, 16 bytes; serial number in `answer`,
// 32 bytes), -1 failure, -2 one other host answered (its text in `answer`),
// -3 several others, -4 cancelled, -5 not found, -6 wait factor above 100.
int SearchHost(CTCPClientLink& link, char* serverAddress, const char* serialNumber, char* answer);

}  // namespace td

// The LAN search for a controller host by its serial number: a UDP broadcast
// to port 8000 names a TCP port of this machine; hosts that hear it connect
// there and send their serial number. Up to 15 attempts, each with a new
// listener, while a question box offers the user to cancel.
#pragma once

#include <cstdint>

#include "platform/question_box.h"
#include "transport/client.h"
#include "transport/status.h"

namespace td {

// Where the search datagram goes.
constexpr uint32_t kSearchBroadcastAddress = 0xFFFFFFFFu;  // 255.255.255.255
constexpr uint16_t kDiscoveryPort = 8000;
// The answer buffer of a search: a serial number of 31 characters at most.
constexpr int kSearchAnswerSize = 32;
// Above this wait factor a search ends as soon as a host connects.
constexpr int kMaxSearchWaitFactor = 100;
// Broadcasts of one search, each with a listener of its own.
constexpr int kSearchAttempts = 15;

// The question box's texts.
extern const tdchar kSearchBoxText[];
extern const tdchar kSearchBoxCaption[];

// Searches on `client`'s behalf (its searchCancelled and searchWaitFactor).
// On TCP_OK the host's dotted address is in `serverAddress` (16 bytes) and
// `serialNumber` in `answer` (32 bytes); on TCP_SEARCH_MISMATCH `answer`
// holds the one other host's text. Other statuses: TCP_NOT_STARTED (a socket,
// name or address step failed), TCP_SEARCH_AMBIGUOUS, TCP_SEARCH_CANCELLED,
// TCP_SEARCH_NOT_FOUND, TCP_SEARCH_BAD_FACTOR. `cancelBox` receives the
// question box (null on entry); the caller closes it when it is still set.
Status SearchLan(CTCPFunctionClient& client, char* serverAddress, const char* serialNumber,
                 char* answer, platform::QuestionBoxHandle* cancelBox);

// The result of a search status: 0, -2 to -6, any other status -1.
int SearchResult(Status status);

}  // namespace td

// tdctl discover SERIAL: the LAN search of the library for one serial
// number, on a command client of its own (the library's state untouched).
#include <string>

#include "discovery/search.h"
#include "platform/socket.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"
#include "transport/client.h"
#include "transport/endpoint.h"

namespace tdctl {

namespace {

// Whether the search's datagram can leave this machine: a datagram socket
// connected to the broadcast address asks the system for the route and
// sends nothing. TCP_OK, or the status of the step that failed.
td::Status BroadcastRoute() {
  if (td::platform::SocketStartup() != 0) return TCP_NOT_STARTED;
  td::Status status = TCP_OK;
  td::platform::SocketHandle s = td::platform::CreateDatagramSocket();
  if (s == td::platform::kInvalidSocket) {
    status = TCP_NO_SOCKET;
  } else {
    if (td::platform::SetBroadcast(s, true) != 0 ||
        td::platform::Connect(s, td::kSearchBroadcastAddress, td::kDiscoveryPort) != 0)
      status = td::CTCPFunction::LastSocketStatus();
    td::platform::CloseSocket(s);
  }
  td::platform::SocketCleanup();
  return status;
}

// What a search result means, in words.
std::string DiscoverWords(int result, const std::string& serial, const std::string& address,
                          const std::string& answer) {
  switch (result) {
    case 0:
      return serial + " found at " + address;
    case -2:
      return "no host with " + serial + "; one host answered with \"" + Printable(answer) + "\"";
    case -3:
      return "no host with " + serial + "; several hosts answered, none with it";
    default:
      return SearchWords(result);
  }
}

}  // namespace

int RunDiscover(const Options& o) {
  if (o.operands.size() != 1)
    return Refuse(o, kExitUsage, "discover takes one SERIAL (see tdctl help discover)");
  const std::string& serial = o.operands[0];
  if (serial.empty() || serial.size() >= static_cast<size_t>(td::kSearchAnswerSize))
    return Refuse(
        o, kExitUsage,
        "discover: SERIAL has 1 to " + std::to_string(td::kSearchAnswerSize - 1) + " characters");
  // Without a route for the broadcast every attempt's datagram fails to go
  // out, and the search would only end as one that found nothing.
  const td::Status route = BroadcastRoute();
  if (route == TCP_NET_UNREACHABLE || route == TCP_HOST_UNREACHABLE)
    return Refuse(o, kExitFailed,
                  "discover: the search's broadcast to 255.255.255.255:" +
                      std::to_string(td::kDiscoveryPort) + " cannot be sent (" +
                      StatusWords(route) + ": this machine has no route for it)");
  td::CTCPFunctionClient client;
  char address[16] = {};
  char answer[td::kSearchAnswerSize] = {};
  td::platform::QuestionBoxHandle box = nullptr;
  const td::Status status = td::SearchLan(client, address, serial.c_str(), answer, &box);
  td::platform::CloseQuestionBox(box);
  const int result = td::SearchResult(status);
  const std::string words = DiscoverWords(result, serial, address, answer);
  if (o.json) {
    CJsonObject object = JsonOutcome(o, result == 0, result, result == 0 ? "S_OK" : "");
    object.Text("serial", serial)
        .Number("status", status)
        .Text("statusName", StatusName(status))
        .Text("address", result == 0 ? address : "")
        .Text("answer", result == -2 ? answer : "")
        .Text("text", words);
    if (result != 0) object.Text("error", words);
    PrintJson(object);
  } else if (result == 0) {
    PrintLine(words);
  }
  if (result == 0) return kExitOk;
  PrintReason(words);
  return kExitFailed;
}

}  // namespace tdctl

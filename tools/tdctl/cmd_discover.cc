// tdctl discover SERIAL: the LAN search of the library for one serial
// number, on a command client of its own (the library's state untouched).
#include <string>

#include "discovery/search.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"
#include "transport/client.h"

namespace tdctl {

namespace {

// What a search result means, in words.
std::string DiscoverWords(int result, const std::string& serial, const std::string& address,
                          const std::string& answer) {
  switch (result) {
    case 0:
      return serial + " found at " + address;
    case -2:
      return "no host with " + serial + "; one host answered with \"" + answer + "\"";
    case -3:
      return "no host with " + serial + "; several hosts answered, none with it";
    case -4:
      return "the search was cancelled";
    case -5:
      return "no host answered in 15 attempts";
    case -6:
      return "the search's wait factor is above 100";
    default:
      return "the search could not run (no socket, address or route for the broadcast)";
  }
}

}  // namespace

int RunDiscover(const Options& o) {
  if (o.operands.size() != 1)
    return Refuse(o, kExitUsage, "discover takes one SERIAL (see tdctl help discover)");
  const std::string& serial = o.operands[0];
  if (serial.empty() || serial.size() >= static_cast<size_t>(td::kSearchAnswerSize))
    return Refuse(o, kExitUsage, "discover: SERIAL has 1 to 31 characters");
  td::CTCPFunctionClient client;
  char address[16] = {};
  char answer[td::kSearchAnswerSize] = {};
  td::platform::QuestionBoxHandle box = nullptr;
  const td::Status status = td::SearchLan(client, address, serial.c_str(), answer, &box);
  td::platform::CloseQuestionBox(box);
  const int result = td::SearchResult(status);
  const std::string words = DiscoverWords(result, serial, address, answer);
  if (o.json) {
    PrintJson(CJsonObject()
                  .Text("command", "discover")
                  .Flag("ok", result == 0)
                  .Text("serial", serial)
                  .Number("result", result)
                  .Number("status", status)
                  .Text("statusName", StatusName(status))
                  .Text("address", result == 0 ? address : "")
                  .Text("answer", result == -2 ? answer : "")
                  .Text("text", words));
  } else if (result == 0) {
    PrintLine(words);
  }
  if (result == 0) return kExitOk;
  if (!o.json) PrintReason(words);
  return kExitFailed;
}

}  // namespace tdctl

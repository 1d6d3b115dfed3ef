#include <cstdio>
#include <iostream>

#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/service_session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// The restart program's parameters as the library builds them.
std::string Parameters(const Options& o) {
  return std::string(o.force ? "/F " : "") + "/D" + std::to_string(o.restartD) + " /T" +
         std::to_string(o.restartT) + " /C";
}

bool Confirmed(const std::string& question) {
  std::fputs((question + " [y/N] ").c_str(), stdout);
  std::fflush(stdout);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

}  // namespace

int RunRestart(const Options& o) {
  if (!o.operands.empty() || !o.hasD || !o.hasT)
    return Refuse(o, kExitUsage, "restart takes --d N and --t N (see tdctl help restart)");
  const std::string where = o.local ? "this machine" : o.host;
  if (!o.yes && !Confirmed("Restart the controller of " + where + " with " + Parameters(o) + "?"))
    return Refuse(o, kExitFailed, "restart: not confirmed; nothing done");
  CServiceSession session;
  int exitCode = kExitOk;
  if (!session.Open(o, false, &exitCode)) return exitCode;
  const int32_t result =
      RestartController(static_cast<int32_t>(o.restartD), static_cast<int32_t>(o.restartT),
                        o.force ? 1 : 0, o.local ? 1 : 0);
  if (o.json) {
    PrintJson(CJsonObject()
                  .Text("command", "restart")
                  .Flag("ok", result == TD_S_OK)
                  .Text("where", where)
                  .Text("parameters", Parameters(o))
                  .Text("result", ResultWords(result)));
  } else if (result == TD_S_OK) {
    PrintLine("restart program started on " + where + " with " + Parameters(o));
  }
  if (result == TD_S_OK) return kExitOk;
  PrintReason("restart: the restart program could not be started: " + ResultWords(result));
  return kExitFailed;
}

}  // namespace tdctl

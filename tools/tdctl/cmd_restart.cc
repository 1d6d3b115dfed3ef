#include <cstdio>
#include <iostream>

#include "platform/terminal.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/service_session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// The restart program's parameters as the library builds them.
std::string Parameters(const Options& o) {
  // With force, D 5 and T 30 this gives "/F /D5 /T30 /C"; without force the "/F " is absent.
  return std::string(o.force ? "/F " : "") + "/D" + std::to_string(o.restartD) + " /T" +
         std::to_string(o.restartT) + " /C";
}

// The question goes to standard error, so that standard output keeps only
// the command's result; the answer comes from standard input.
bool Confirmed(const std::string& question) {
  std::fputs((question + " [y/N] ").c_str(), stderr);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

}  // namespace

int RunRestart(const Options& o) {
  if (!o.operands.empty() || !o.hasD || !o.hasT)
    return Refuse(o, kExitUsage, "restart takes --d N and --t N (see tdctl help restart)");
  const std::string where = o.local ? "this machine" : o.host;
  // A script reading JSON has no one to answer: it must say --yes itself.
  if (!o.yes && o.json && !td::platform::StdinIsTerminal())
    return Refuse(o, kExitUsage,
                  "restart: no terminal to ask for confirmation; with --json add --yes");
  if (!o.yes && !Confirmed("Restart the controller of " + where + " with " + Parameters(o) + "?"))
    return Refuse(o, kExitFailed, "restart: not confirmed; nothing done");
  CServiceSession session;
  int exitCode = kExitOk;
  if (!session.Open(o, false, &exitCode)) return exitCode;
  const int32_t result =
      RestartController(static_cast<int32_t>(o.restartD), static_cast<int32_t>(o.restartT),
                        o.force ? 1 : 0, o.local ? 1 : 0);
  const std::string failure =
      "restart: the restart program could not be started: " + ResultWords(result);
  if (o.json) {
    CJsonObject object = JsonOutcome(o, result == TD_S_OK, result);
    object.Text("where", where).Text("parameters", Parameters(o));
    if (result != TD_S_OK) object.Text("error", failure);
    PrintJson(object);
  } else if (result == TD_S_OK) {
    PrintLine("restart program started on " + where + " with " + Parameters(o));
  }
  if (result == TD_S_OK) return kExitOk;
  PrintReason(failure);
  return kExitFailed;
}

}  // namespace tdctl

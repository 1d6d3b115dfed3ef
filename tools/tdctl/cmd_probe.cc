#include "tdapi/tdapi.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

int RunProbe(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "probe takes no arguments (see tdctl help probe)");
  const ProbeAnswer answer = Probe(o.host, o.timeoutMs);
  const bool answers = answer.result == TD_S_OK;
  const std::string where = o.host + ":" + std::to_string(kHostPort);
  const Trouble trouble = answers ? Trouble() : NoHostTrouble(o.host, o.timeoutMs, answer.status);
  if (o.json) {
    CJsonObject object = JsonOutcome(o, answers, answer.result);
    object.Text("host", o.host)
        .Number("port", kHostPort)
        .Number("status", answer.status)
        .Text("statusName", StatusName(answer.status))
        .Text("statusText", StatusWords(answer.status))
        .Number("param", answer.param);
    if (!answers) object.Text("error", trouble.reason);
    PrintJson(object);
  } else if (answers) {
    PrintLine(where + ": a controller host answers (param " + Hex32(answer.param) + ")");
  }
  if (answers) return kExitOk;
  PrintReason(trouble.reason);
  return trouble.exitCode;
}

}  // namespace tdctl

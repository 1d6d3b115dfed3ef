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
  if (o.json) {
    PrintJson(CJsonObject()
                  .Text("command", "probe")
                  .Flag("ok", answers)
                  .Text("host", o.host)
                  .Number("port", kHostPort)
                  .Text("result", Hex32(static_cast<uint32_t>(answer.result)))
                  .Text("resultName", ResultName(answer.result))
                  .Number("status", answer.status)
                  .Text("statusName", StatusName(answer.status))
                  .Text("statusText", StatusWords(answer.status))
                  .Number("param", answer.param));
  } else if (answers) {
    PrintLine(where + ": a controller host answers (param " + Hex32(answer.param) + ")");
  }
  if (answers) return kExitOk;
  PrintReason(NoHostReason(o.host, answer.status));
  return kExitFailed;
}

}  // namespace tdctl

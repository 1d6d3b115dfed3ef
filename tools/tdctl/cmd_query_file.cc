// query-file: one of the host's file queries (packet types 2, 3, 4).
#include <string>

#include "tdapi/tdapi.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/exports.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/transfer_request.h"
#include "tools/tdctl/words.h"

namespace tdctl {

int RunQueryFile(const Options& o) {
  FileQuery q;
  std::string error;
  if (!ParseFileQuery(o.operands, &q, &error)) return Refuse(o, kExitUsage, error);
  int exitCode = kExitOk;
  if (!HostIsUsable(o, &exitCode)) return exitCode;
  CBoundExports exports;
  if (!exports.Bind({q.ordinal}, o.handle, &error))
    return Refuse(o, kExitFailed, error + " (host file query)");

  // The query connects to the host of the library's own connection (or of
  // the handle), so the session points it at --host.
  CRemoteSession session;
  if (!session.Open(o.host, o.timeoutMs, &error)) return Refuse(o, kExitFailed, error);
  CLinkHandle link;
  if (o.handle) {
    if (!link.Open(o.host, o.timeoutMs, &error)) return Refuse(o, kExitFailed, error);
    exports.SetLink(link.word());
  }
  uint32_t answer = 0;
  uint16_t status = 0;
  const int32_t result =
      exports.Call(q.ordinal, {Word(q.pathWide.c_str()), Word(&answer), Word(&status)});
  link.Close();
  session.Close();

  const bool ok = result == TD_S_OK;
  const std::string title = "QueryHostFile type " + std::to_string(q.type) + " (ordinal " +
                            std::to_string(exports.Called(q.ordinal)) + ")";
  if (o.json) {
    CJsonObject object;
    object.Text("command", "query-file")
        .Flag("ok", ok)
        .Text("host", o.host)
        .Number("type", q.type)
        .Number("ordinal", exports.Called(q.ordinal))
        .Text("path", q.path)
        .Text("resultName", ResultName(result))
        .Number("status", status)
        .Text("statusName", StatusName(status))
        .Text("statusText", StatusWords(status));
    if (ok) object.Number("answer", answer);
    PrintJson(object);
  } else if (ok) {
    PrintLine(title + " on " + o.host + " for " + q.path + ": answer " + std::to_string(answer) +
              " (" + Hex32(answer) + ")");
  }
  if (ok) return kExitOk;
  PrintReason(title + " on " + o.host + " for " + q.path + " returned " + ResultWords(result) +
              ": " + NamedStatusWords(status));
  return kExitFailed;
}

}  // namespace tdctl

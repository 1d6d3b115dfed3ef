// query-file: one of the host's file queries (packet types 2, 3, 4).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/thread.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/exports.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/transfer_request.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// The library asks on a connection of the query's own, without a time limit
// and without the retrying function, so the wait for the host is bounded
// here: the query runs on a thread of its own.
struct QueryRun {
  const CBoundExports* exports = nullptr;
  const FileQuery* query = nullptr;
  uint32_t answer = 0;
  uint16_t status = 0;
  int32_t result = TD_E_FAIL;

  static uint32_t Main(void* self) {
    auto* run = static_cast<QueryRun*>(self);
    run->result = run->exports->Call(run->query->ordinal, {Word(run->query->pathWide.c_str()),
                                                           Word(&run->answer), Word(&run->status)});
    return 0;
  }
};

// Runs `run`; false when it did not end within `timeoutMs` (0: no limit) or
// could not start.
bool RunWithin(QueryRun* run, int32_t timeoutMs) {
  uint32_t id = 0;
  td::platform::ThreadHandle thread = td::platform::StartThread(&QueryRun::Main, run, &id);
  if (!thread) {
    QueryRun::Main(run);
    return true;
  }
  const bool ended = td::platform::WaitForThread(thread, timeoutMs > 0 ? timeoutMs : -1);
  td::platform::CloseThread(thread);
  return ended;
}

}  // namespace

int RunQueryFile(const Options& o) {
  FileQuery q;
  std::string error;
  if (!ParseFileQuery(o.operands, &q, &error)) return Refuse(o, kExitUsage, error);
  CBoundExports exports;
  if (!exports.Bind({q.ordinal}, o.handle, &error))
    return Refuse(o, kExitFailed, error + " (host file query)");

  // The query connects to the host of the library's own connection (or of
  // the handle), so the session points it at --host.
  CRemoteSession session;
  Trouble trouble;
  if (!session.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);
  CLinkHandle link;
  if (o.handle) {
    if (!link.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);
    exports.SetLink(link.word());
  }
  const std::string title = "QueryHostFile type " + std::to_string(q.type) + " (ordinal " +
                            std::to_string(exports.Called(q.ordinal)) + ")";
  QueryRun run;
  run.exports = &exports;
  run.query = &q;
  if (!RunWithin(&run, o.timeoutMs)) {
    // The query's thread is still inside the library, waiting on a socket
    // that nothing can stop: tdctl ends without tearing the library down
    // under it (the system closes the socket).
    trouble = NoAnswerTrouble(o.host, o.timeoutMs);
    trouble.reason = title + " on " + o.host + " for " + q.path + ": " + trouble.reason;
    const int exitCode = Refuse(o, trouble);
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  const uint32_t answer = run.answer;
  const uint16_t status = run.status;
  const int32_t result = run.result;
  link.Close();
  session.Close();

  const bool ok = result == TD_S_OK;
  const std::string failure = title + " on " + o.host + " for " + q.path + " returned " +
                              ResultWords(result) + ": " + NamedStatusWords(status);
  if (o.json) {
    CJsonObject object = JsonOutcome(o, ok, result);
    object.Text("host", o.host)
        .Number("type", q.type)
        .Number("ordinal", exports.Called(q.ordinal))
        .Text("path", q.path)
        .Number("status", status)
        .Text("statusName", StatusName(status))
        .Text("statusText", StatusWords(status));
    if (ok) object.Number("answer", answer);
    if (!ok) object.Text("error", failure);
    PrintJson(object);
  } else if (ok) {
    PrintLine(title + " on " + o.host + " for " + q.path + ": answer " + std::to_string(answer) +
              " (" + Hex32(answer) + ")");
  }
  if (ok) return kExitOk;
  PrintReason(failure);
  return status == TCP_RECV_TIMEOUT || status == TCP_WAIT_TIMEOUT ? kExitTimedOut : kExitFailed;
}

}  // namespace tdctl

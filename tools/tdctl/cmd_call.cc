#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread.h"

#include "tdapi/tdapi.h"
#include "tools/tdctl/args.h"
#include "tools/tdctl/call_limit.h"
#include "tools/tdctl/exports.h"
#include "tools/tdctl/interrupt.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/rows.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"

namespace tdctl {

namespace {

// How often the pause between repeated calls looks at Ctrl-C.
constexpr int64_t kPauseStepMs = 50;

std::string RowTitle(const td::CatalogueRow& row) {
  return std::string(row.name) + " (ordinal " + std::to_string(row.ordinal) + ")";
}

// What `tdctl call ORDINAL --help` shows.
int ShowRow(const Options& o, const td::CatalogueRow& row) {
  std::vector<CommandLineInput> inputs;
  std::string error;
  const bool callable = RowInputs(row, &inputs, &error);
  if (o.json) {
    CJsonObject object = JsonOutcome(o, true, TD_S_OK);
    object.Number("ordinal", row.ordinal)
        .Text("name", row.name)
        .Text("signature", row.signature)
        .Flag("callable", callable)
        .Text("inputs", callable ? DescribeInputs(inputs) : error);
    if (const char* served = CommandForRow(row)) object.Text("use", served);
    PrintJson(object);
    return kExitOk;
  }
  PrintLine(RowTitle(row) + ": " + row.signature +
            (row.aliasOf ? "   (alias of " + std::to_string(row.aliasOf) + ")" : ""));
  // A row that takes a receiver address or a transfer has a command of its own.
  const char* served = CommandForRow(row);
  bool byCall = callable;
  for (int i = 0; i < row.argc; ++i) byCall = byCall && row.args[i].kind != td::kIPtr;
  if (byCall)
    PrintLine("command line: tdctl call " + std::to_string(row.ordinal) + " " +
              (inputs.empty() ? "" : "ARGS: ") + DescribeInputs(inputs));
  else if (!served)
    PrintLine(callable ? "takes a receiver address of this process" : error);
  if (served) PrintLine(std::string(byCall ? "or: tdctl " : "use: tdctl ") + served);
  return kExitOk;
}

}  // namespace

int RunCall(const Options& o) {
  if (o.operands.empty())
    return Refuse(o, kExitUsage, "call needs an ORDINAL or NAME (see tdctl help call)");
  std::string error;
  const td::CatalogueRow* row = FindRow(o.operands[0], &error);
  if (!row) return Refuse(o, kExitUsage, error);
  if (o.help) return ShowRow(o, *row);
  for (int i = 0; i < row->argc; ++i)
    if (row->args[i].kind == td::kIPtr)
      return Refuse(o, kExitUsage,
                    RowTitle(*row) + " takes a receiver address of this process; use tdctl alarms");
  std::vector<CommandLineInput> inputs;
  if (const char* served = CommandForRow(*row); served && !RowInputs(*row, &inputs, &error))
    return Refuse(o, kExitUsage,
                  RowTitle(*row) + " takes a transfer of this process; use tdctl " + served);
  CCallArguments args;
  if (!args.Build(*row, std::vector<std::string>(o.operands.begin() + 1, o.operands.end()), &error))
    return Refuse(o, kExitUsage, error);
  const ExportCall call = ExportFor(row->ordinal);
  if (!call) return Refuse(o, kExitUsage, RowTitle(*row) + " has no function in this program");
  int exitCode = kExitOk;

  CRemoteSession session;
  Trouble trouble;
  if (!session.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);
  // A handle argument is a connection of this call's own to the same host.
  CLinkHandle link;
  if (args.needsLink()) {
    if (!link.Open(o.host, o.timeoutMs, &trouble)) return Refuse(o, trouble);
    args.SetLink(link.word());
  }
  // With --interval the call is made again until Ctrl-C or --count calls.
  // Ctrl-C ends a repetition between two calls; a single call it ends at once.
  std::optional<CInterruptWatch> watch;
  if (o.intervalMs > 0) watch.emplace();
  const auto begin = std::chrono::steady_clock::now();
  std::vector<std::string> previous;
  for (int64_t n = 1;; ++n) {
    if (n > 1 &&
        !args.Build(*row, std::vector<std::string>(o.operands.begin() + 1, o.operands.end()),
                    &error))
      return Refuse(o, kExitUsage, error);
    if (n > 1 && args.needsLink()) args.SetLink(link.word());
    int32_t result = 0;
    CallTrouble heard;
    std::string troubleWords;
    {
      CCallLimit limit(o.host, o.timeoutMs);
      result = call(args.words());
      heard = limit.Trouble();
      troubleWords = limit.Words();
    }
    const bool isCount = row->result == td::kResultCount;
    // A call the transport failed never got its reply: its outputs hold
    // nothing the host sent.
    const bool lost = heard.stopped || (!isCount && result < 0 && !heard.empty());
    const bool failed = lost || (!isCount && result < 0);
    const std::string reason = !failed ? ""
                               : lost  ? RowTitle(*row) + " on " + o.host + ": " + troubleWords
                                       : RowTitle(*row) + " returned " + ResultWords(result);
    const std::vector<OutputValue> outputs = lost ? std::vector<OutputValue>() : args.Outputs();
    if (o.json) {
      std::vector<std::string> items;
      for (const OutputValue& out : outputs) items.push_back(OutputJson(out));
      // A count has no name.
      CJsonObject object = JsonOutcome(o, !failed, result, isCount ? "" : ResultName(result));
      object.Text("host", o.host)
          .Number("ordinal", row->ordinal)
          .Text("name", row->name)
          .Text("signature", row->signature)
          .Flag("count", isCount);
      if (o.intervalMs > 0) object.Number("call", n);
      if (lost)
        object.Number("status", heard.lastStatus).Text("statusName", StatusName(heard.lastStatus));
      if (failed) object.Text("error", reason);
      PrintJson(object.Raw("outputs", JsonArray(items)));
    } else {
      std::vector<std::string> lines = {
          RowTitle(*row) + " on " + o.host + ": " +
          (isCount ? "count " + std::to_string(result) : "result " + ResultWords(result))};
      for (const OutputValue& out : outputs) lines.push_back("  " + OutputText(out));
      if (n == 1) {
        for (const std::string& line : lines) PrintLine(line);
      } else {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - begin)
                            .count();
        const std::string when =
            "+" + std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s  ";
        for (size_t i = 0; i < lines.size(); ++i)
          if (i >= previous.size() || lines[i] != previous[i]) PrintLine(when + lines[i]);
      }
      previous = std::move(lines);
    }
    if (failed) PrintReason(reason);
    exitCode = !failed ? kExitOk : lost ? LostCallExit(heard) : kExitFailed;
    if (o.intervalMs <= 0 || (o.count > 0 && n >= o.count)) break;
    // The pause, in short steps so that Ctrl-C ends it at once.
    for (int64_t waited = 0; waited < o.intervalMs && !watch->interrupted(); waited += kPauseStepMs)
      td::platform::SleepMs(
          static_cast<uint32_t>(std::min<int64_t>(kPauseStepMs, o.intervalMs - waited)));
    if (watch->interrupted()) {
      EndInterruptedLine();
      exitCode = kExitInterrupt;
      break;
    }
  }
  {
    CCallLimit limit(o.host, o.timeoutMs);
    link.Close();
    session.Close();
  }
  return exitCode;
}

}  // namespace tdctl

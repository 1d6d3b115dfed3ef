// What the commands print: lines for people or one JSON object for scripts
// on standard output, and the one-line reason of a failure on standard error.
// Every JSON object begins alike (JsonOutcome); `tdctl help json` lists the
// members.
#pragma once

#include <cstdint>
#include <string>

#include "tdapi/tdapi.h"
#include "tools/tdctl/args.h"
#include "tools/tdctl/json.h"
#include "tools/tdctl/options.h"

namespace tdctl {

// `line` and a newline on standard output, flushed.
void PrintLine(const std::string& line);
// `object` as one line on standard output, flushed.
void PrintJson(const CJsonObject& object);
// "tdctl: " and `reason` on standard error.
void PrintReason(const std::string& reason);

// Why a command could not go on: the one-line reason, the exit status it
// ends with, and the result its JSON reports (that of the library function
// that failed, else E_FAIL).
struct Trouble {
  std::string reason;
  int exitCode = kExitFailed;
  int32_t result = TD_E_FAIL;
  bool empty() const { return reason.empty(); }
};

// The members every --json object begins with: "command", "ok" (true
// exactly when tdctl ends with exit status 0), "result" (the number that
// decided it) and "resultName" (its name, "" when it has none).
CJsonObject JsonOutcome(const Options& options, bool ok, int64_t result,
                        const std::string& resultName);
// The same for a result code of the library, named as ResultName names it.
CJsonObject JsonOutcome(const Options& options, bool ok, int32_t result);

// A command that did not get to do its work: the reason on standard error
// and, with --json, the outcome with "ok": false and "error" on standard
// output; returns the trouble's exit status. A wrong command line reports
// E_INVALIDARG.
int Refuse(const Options& options, const Trouble& trouble);
int Refuse(const Options& options, int exitCode, const std::string& reason);

// After Ctrl-C: ends the line the terminal echoed ^C into, so that what
// follows (the shell's prompt) starts on a line of its own.
void EndInterruptedLine();

// One output for people: "a2 &i32 = 42 (0x0000002A)".
std::string OutputText(const OutputValue& output);
// One output as a JSON object.
std::string OutputJson(const OutputValue& output);

}  // namespace tdctl

// What the commands print: lines for people or one JSON object for scripts
// on standard output, and the one-line reason of a failure on standard error.
#pragma once

#include <string>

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

// A command that did not get to do its work: the reason on standard error
// and, with --json, {"command":..., "ok":false, "error":...} on standard
// output; returns `exitCode`.
int Refuse(const Options& options, int exitCode, const std::string& reason);

// One output for people: "a2 &i32 = 42 (0x0000002A)".
std::string OutputText(const OutputValue& output);
// One output as a JSON object.
std::string OutputJson(const OutputValue& output);

}  // namespace tdctl

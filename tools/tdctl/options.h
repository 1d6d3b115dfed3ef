// The command line of tdctl: options anywhere before "--", then the command
// and its operands. Each option belongs to the commands that use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tdctl {

// Wait limit of connects and replies unless --timeout says otherwise: long
// enough for a host on a busy network, short enough that a missing host is
// reported before a person gives up waiting.
constexpr int32_t kDefaultTimeoutMs = 2000;

// The library connects to this port of the host and to no other, so --port
// can only repeat it.
constexpr int64_t kOnlyHostPort = 5566;

// The variable that names the host when --host is absent.
constexpr const char* kHostVariable = "TDAPI_HOST";
// The variable that names a user-extension library to load before the
// library's own search.
constexpr const char* kExtensionVariable = "TDAPI_EXTENSION";

// The commands that talk to a host, space-separated.
constexpr const char* kHostCommands =
    "probe call info alarms upload download query-file ls df os restart xml";

// Exit statuses (ExitRows says each in words, for the help and the manual).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;       // the host or the call did not do what was asked
constexpr int kExitUsage = 2;        // the command line was wrong
constexpr int kExitNoHost = 3;       // no controller host answers at the address
constexpr int kExitTimedOut = 4;     // the host did not answer within the time limit
constexpr int kExitTransfer = 5;     // a file transfer ended without success
constexpr int kExitInterrupt = 130;  // Ctrl-C: 128 + SIGINT, as a shell reports a program it ended

struct ExitRow {
  int code;
  const char* meaning;
};
const std::vector<ExitRow>& ExitRows();

// What the program reads from its environment, for the help and the manual.
struct VariableRow {
  const char* name;
  const char* meaning;
};
const std::vector<VariableRow>& VariableRows();

struct Options {
  std::string host = "127.0.0.1";  // after main: dotted text
  std::string hostName;            // --host or TDAPI_HOST as given, "" for the default
  int32_t timeoutMs = kDefaultTimeoutMs;
  bool json = false;
  bool help = false;
  bool man = false;  // help: the manual page instead of the text
  bool version = false;
  bool quiet = false;        // upload, download: no progress bar, no line on success
  bool keepPartial = false;  // download: a failed download's bytes kept as LOCAL.part
  bool handle = false;       // upload, download, query-file: the twins on a handle of their own
  int64_t count = 0;         // alarms to wait for, or calls with --interval; 0: no limit
  int64_t intervalMs = 0;    // call: repeat every MS ms; 0: call once
  int64_t seconds = 0;       // seconds to listen; 0: no limit
  // The host services: this machine instead of the host (ls, df, os, restart),
  // and restart's numbers, its force and its confirmation given beforehand.
  bool local = false;
  bool hasD = false, hasT = false;
  int64_t restartD = 0, restartT = 0;
  bool force = false, yes = false;
  std::string command;
  std::vector<std::string> operands;
};

// One option of the command line, for parsing, help and completion.
struct OptionRow {
  const char* name;      // "--host"
  const char* value;     // what follows it ("ADDR"), or "" for a flag
  const char* commands;  // the commands that take it, space-separated; "" all
  const char* help;      // one line
};
const std::vector<OptionRow>& OptionRows();

// The commands in the order the help lists them.
const std::vector<std::string>& CommandNames();

// Whether `command` takes `option` (as OptionRow::name).
bool CommandTakes(const std::string& command, const std::string& option);

// Whether `command` is one of kHostCommands.
bool TalksToHost(const std::string& command);

// Reads the arguments after the program name; false with a one-line reason
// (an unknown option, or one the command does not take).
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// --host, else a non-empty `variable` (TDAPI_HOST), else the default: the
// text to resolve. Sets options->hostName to it when given.
std::string HostToResolve(Options* options, const char* variable);

}  // namespace tdctl

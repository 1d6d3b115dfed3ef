#include "tools/tdctl/options.h"

#include "tools/tdctl/parse.h"

namespace tdctl {

namespace {

// A day: far beyond any real wait, small enough to stay a 32-bit count of ms.
constexpr int64_t kMaxSeconds = 86400;
// The command whose operands may begin with one dash: call's texts and
// numbers ("-x", "-0x10").
constexpr char kDashedOperands[] = "call";

// The spaces around both texts make it match whole words: "load" is not found in "upload
// download".
bool Listed(const char* list, const std::string& word) {
  const std::string text = std::string(" ") + list + " ";
  return text.find(" " + word + " ") != std::string::npos;
}

// Looks at the first two characters only: -5 and -5x pass, a lone dash does not.
bool IsNegativeNumber(const std::string& a) {
  return a.size() > 1 && a[0] == '-' && a[1] >= '0' && a[1] <= '9';
}

}  // namespace

const std::vector<OptionRow>& OptionRows() {
  static const std::vector<OptionRow> rows = {
      {"--host", "ADDR", kHostCommands,
       "the controller host: dotted IPv4 or a name (default $TDAPI_HOST, else 127.0.0.1)"},
      {"--port", "PORT", kHostCommands,
       "the host's port; the library connects to 5566 only, so only 5566 is taken"},
      {"--timeout", "MS",
       "probe call info alarms upload download query-file demo ls df os restart xml",
       "wait limit of connects and replies (default 2000; 0: none)"},
      {"--json", "",
       "probe call info alarms upload download query-file demo list discover init-settings ls df "
       "os restart xml",
       "one JSON object a line on standard output (see tdctl help json)"},
      {"--count", "N", "alarms call", "end after N alarms (call --interval: after N calls)"},
      {"--interval", "MS", "call",
       "repeat the call every MS ms and show what changed, until Ctrl-C"},
      {"--seconds", "S", "alarms", "end after S seconds"},
      {"--quiet", "", "upload download", "no progress bar and no line on success"},
      {"--keep-partial", "", "download",
       "keep what a failed download brought as LOCAL.part (else it is removed)"},
      {"--handle", "", "upload download query-file",
       "through a connection handle of their own (the twins 1000 + N)"},
      {"--local", "", "ls df os restart",
       "this machine instead of the host (restart: the local start)"},
      {"--d", "N", "restart", "the restart program's /D number"},
      {"--t", "N", "restart", "the restart program's /T number"},
      {"--force", "", "restart", "the restart program's /F"},
      {"--yes", "", "restart", "restart without asking"},
      {"--man", "", "help", "the manual page (roff) instead of the text"},
      {"--help", "", "", "help of the command"},
      {"--version", "", "", "the version of tdctl"},
  };
  return rows;
}

const std::vector<ExitRow>& ExitRows() {
  static const std::vector<ExitRow> rows = {
      {kExitOk, "the command did what was asked"},
      {kExitFailed, "the host or the call did not: a failing result, a refusal, a lost reply"},
      {kExitUsage, "the command line was wrong (nothing was sent)"},
      {kExitNoHost, "no controller host answers at ADDR: refused, unreachable, or not one"},
      {kExitTimedOut, "the host did not answer within the time limit (--timeout)"},
      {kExitTransfer, "a file transfer ended without success (the result says why)"},
      {kExitInterrupt, "Ctrl-C ended the command"},
  };
  return rows;
}

const std::vector<VariableRow>& VariableRows() {
  static const std::vector<VariableRow> rows = {
      {kHostVariable, "the controller host when --host is absent (an address or a name)"},
      {kExtensionVariable,
       "a user-extension library file that tdctl loads before the library searches for its own"},
      {"COLUMNS", "the progress bar's width when the terminal does not say"},
  };
  return rows;
}

const std::vector<std::string>& CommandNames() {
  static const std::vector<std::string> names = {
      "probe",  "call",     "info",       "alarms",   "list",          "demo",
      "upload", "download", "query-file", "discover", "init-settings", "ls",
      "df",     "os",       "restart",    "xml",      "help",          "completion"};
  return names;
}

bool CommandTakes(const std::string& command, const std::string& option) {
  // The first row with the name decides; an empty command list there means that all commands take
  // it.
  for (const OptionRow& row : OptionRows())
    if (option == row.name) return !*row.commands || Listed(row.commands, command);
  return false;
}

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
  bool optionsEnded = false;
  std::vector<std::string> given;  // the options, checked against the command at the end
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // Operands of call may be negative numbers or texts with one dash; for
    // every other command, and before the command, a dash starts an option.
    const bool dashed = a.size() > 1 && a[0] == '-' && !IsNegativeNumber(a);
    const bool isOption = !optionsEnded && (a.rfind("--", 0) == 0 || a == "-h" ||
                                            (dashed && o->command != kDashedOperands));
    if (!isOption) {
      if (o->command.empty())
        o->command = a;
      else
        o->operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    const size_t equals = a.find('=');
    if (equals != std::string::npos) {
      value = a.substr(equals + 1);
      a = a.substr(0, equals);
      hasValue = true;
    }
    if (a == "-h") a = "--help";
    const OptionRow* row = nullptr;
    for (const OptionRow& r : OptionRows())
      if (a == r.name) row = &r;
    if (!row) {
      *error = "unknown option " + a + " (see tdctl --help)";
      return false;
    }
    if (!*row->value && hasValue) {
      *error = a + " takes no value";
      return false;
    }
    if (*row->value && !hasValue) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      value = args[++i];
    }
    auto number = [&](int64_t low, int64_t high, int64_t* out) {
      if (ParseInteger(value, low, high, out)) return true;
      *error = a + ": '" + value + "' is not a number from " + std::to_string(low) + " to " +
               std::to_string(high);
      return false;
    };
    given.push_back(a);
    int64_t n = 0;
    if (a == "--help") {
      o->help = true;
    } else if (a == "--version") {
      o->version = true;
    } else if (a == "--man") {
      o->man = true;
    } else if (a == "--json" || a == "--quiet" || a == "--handle") {
      (a == "--json" ? o->json : a == "--quiet" ? o->quiet : o->handle) = true;
    } else if (a == "--keep-partial") {
      o->keepPartial = true;
    } else if (a == "--local" || a == "--force" || a == "--yes") {
      (a == "--local" ? o->local : a == "--force" ? o->force : o->yes) = true;
    } else if (a == "--d" || a == "--t") {
      if (!number(INT32_MIN, INT32_MAX, a == "--d" ? &o->restartD : &o->restartT)) return false;
      (a == "--d" ? o->hasD : o->hasT) = true;
    } else if (a == "--host") {
      if (value.empty()) {
        *error = "--host needs an address or a name";
        return false;
      }
      o->host = o->hostName = value;
    } else if (a == "--port") {
      if (!number(1, 65535, &n)) return false;
      if (n != kOnlyHostPort) {
        *error = "--port " + value + ": the library connects to port " +
                 std::to_string(kOnlyHostPort) + " of the host and to no other";
        return false;
      }
    } else if (a == "--timeout") {
      if (!number(0, kMaxSeconds * 1000, &n)) return false;
      o->timeoutMs = static_cast<int32_t>(n);
    } else if (a == "--count") {
      if (!number(1, INT32_MAX, &o->count)) return false;
    } else if (a == "--interval") {
      if (!number(1, kMaxSeconds * 1000, &o->intervalMs)) return false;
    } else if (a == "--seconds") {
      if (!number(1, kMaxSeconds, &o->seconds)) return false;
    }
  }
  // --help and --version stand for themselves, whatever else the line holds.
  if (o->command.empty() || o->version) return true;
  bool known = false;
  for (const std::string& c : CommandNames()) known = known || c == o->command;
  if (!known) return true;  // the caller names the unknown command
  for (const std::string& option : given) {
    if (CommandTakes(o->command, option)) continue;
    std::string owners;
    for (const OptionRow& r : OptionRows())
      if (option == r.name) owners = r.commands;
    *error = option + " is not an option of " + o->command +
             (owners.empty() ? "" : " (only of: " + owners + ")");
    return false;
  }
  return true;
}

bool TalksToHost(const std::string& command) { return Listed(kHostCommands, command); }

// --host wins because hostName is then filled already; a null or empty variable counts as absent.
// With neither, host still holds its default, 127.0.0.1.
std::string HostToResolve(Options* o, const char* variable) {
  if (o->hostName.empty() && variable && *variable) o->hostName = variable;
  return o->hostName.empty() ? o->host : o->hostName;
}

}  // namespace tdctl

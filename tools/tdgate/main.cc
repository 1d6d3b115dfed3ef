// tdgate: a fleet of controllers on MQTT. Each controller is polled on a
// connection handle of its own; values, statuses and alarms go to the
// broker, writes come back from it when the configuration allows them.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/tdgate/config.h"
#include "tools/tdgate/gateway.h"
#include "tools/tdgate/log.h"

namespace {

const char kUsage[] =
    "tdgate — a gateway from controllers to an MQTT broker.\n"
    "\n"
    "Usage:\n"
    "  tdgate run CONFIG [--id ID]    serve the controllers of CONFIG until SIGTERM or\n"
    "                                 Ctrl-C; --id: this gateway's id, when several\n"
    "                                 gateways share one file (the controllers whose\n"
    "                                 \"gateway\" is ID)\n"
    "  tdgate check CONFIG [--id ID]  check CONFIG: every error with its line, else\n"
    "                                 what the gateway would serve\n"
    "  tdgate --help | --version\n"
    "\n"
    "The broker's password comes from the file or the environment variable that\n"
    "CONFIG names, never from the command line. Exit status: 0, 1 when CONFIG has\n"
    "errors or the gateway cannot start, 2 for a wrong command line.\n";

// How often the main thread looks at the stop signal and the counters.
constexpr std::chrono::milliseconds kTick{100};

// Written by the signal handler and read by the loop in Run; zero means that no stop was asked
// for. This type is one that a handler may write without a data race in the thread it interrupts.
volatile std::sig_atomic_t stopSignal = 0;
// Only stores the number: logging, locking or stopping the gateway is not allowed inside a signal
// handler, so Run does that once it sees the flag.
extern "C" void OnStopSignal(int signal) { stopSignal = signal; }

// Returns the exit status for a wrong command line, so that main can report and leave in one
// statement.
int Usage(const std::string& why) {
  std::fprintf(stderr, "tdgate: %s (see tdgate --help)\n", why.c_str());
  return 2;
}

// Prints every error that LoadConfig collected, not just the first, and returns false, which main
// turns into exit status 1.
bool Load(const std::string& path, const std::string& id, tdgate::Config* config) {
  std::vector<std::string> errors;
  if (!tdgate::LoadConfig(path, config, &errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return false;
  }
  // The id from the command line replaces the file's before KeepShare runs, because KeepShare is
  // given that id to work with.
  if (!id.empty()) config->gateway.id = id;
  tdgate::KeepShare(config->gateway.id, config);
  return true;
}

// Counts what is left after Load, so the figures are for this gateway's id and not for the whole
// file. Serving no controller gets an extra line but still counts as success.
int Check(const tdgate::Config& config, const std::string& path) {
  size_t items = 0;
  size_t writable = 0;
  for (const auto& c : config.controllers) {
    items += c.items.size();
    for (const auto& i : c.items) writable += i.writable;
  }
  std::printf(
      "%s: ok: gateway %s, %zu controllers, %zu items (%zu writable, writes %s), broker %s:%d%s\n",
      path.c_str(), config.gateway.id.c_str(), config.controllers.size(), items, writable,
      config.gateway.writes ? "on" : "off", config.broker.host.c_str(), config.broker.port,
      config.broker.ca.empty() ? "" : " with TLS");
  if (config.controllers.empty())
    std::printf("%s: gateway %s serves no controller of the file\n", path.c_str(),
                config.gateway.id.c_str());
  return 0;
}

// Returns the process's exit status: 1 when the password cannot be read or the gateway does not
// start, 0 after a stop by signal.
int Run(tdgate::Config config) {
  tdgate::SetLogLevel(config.gateway.logLevel);
  std::string password;
  std::string error;
  if (!tdgate::ReadPassword(config.broker, &password, &error)) {
    tdgate::Log(tdgate::Priority::kError, error);
    return 1;
  }
  // Set before Start, so a signal that arrives while the gateway is starting is remembered: the
  // loop below is then skipped and Stop still runs.
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
  tdgate::CGateway gateway(std::move(config));
  const bool started = gateway.Start(password, &error);
  // The client keeps its own copy; this one is not needed any more.
  std::fill(password.begin(), password.end(), '\0');
  if (!started) {
    tdgate::Log(tdgate::Priority::kError, error);
    return 1;
  }
  // The flag is looked at once per round, so a stop is noticed after about one kTick plus the time
  // that Tick takes.
  while (!stopSignal) {
    gateway.Tick();
    std::this_thread::sleep_for(kTick);
  }
  tdgate::Log(tdgate::Priority::kInfo, "stopping");
  gateway.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("a command is missing");
  if (args[0] == "--help" || args[0] == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("tdgate %s\n", TD_GATE_VERSION);
    return 0;
  }
  if (args[0] != "run" && args[0] != "check") return Usage("no command " + args[0]);
  std::string path;
  std::string id;
  // An "--id" with nothing behind it, a second path or an unknown option falls through to the
  // usage error. If "--id" is given twice, the last one counts.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--id" && i + 1 < args.size())
      id = args[++i];
    else if (!args[i].empty() && args[i][0] != '-' && path.empty())
      path = args[i];
    else
      return Usage("unexpected " + args[i]);
  }
  if (path.empty()) return Usage(args[0] + " needs the configuration file");
  // An empty id counts as not given, and the file's own id stays in force.
  if (!id.empty() && !tdgate::IsName(id))
    return Usage("--id " + id + ": a gateway's id is " + tdgate::kNameRule);
  tdgate::Config config;
  if (!Load(path, id, &config)) return 1;
  if (args[0] == "check") return Check(config, path);
  return Run(std::move(config));
}

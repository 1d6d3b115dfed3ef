// tdctl: look at a controller through the library, as an application would.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/tdctl/help.h"
#include "tools/tdctl/host.h"
#include "tools/tdctl/manual.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/text.h"

namespace tdctl {

namespace {

// A command and the function that runs it; what the function returns becomes the exit status of
// the program.
struct CommandRow {
  const char* name;
  int (*run)(const Options&);
};

constexpr CommandRow kCommands[] = {
    {"probe", RunProbe},
    {"call", RunCall},
    {"info", RunInfo},
    {"alarms", RunAlarms},
    {"list", RunList},
    {"demo", RunDemo},
    {"upload", RunUpload},
    {"download", RunDownload},
    {"query-file", RunQueryFile},
    {"discover", RunDiscover},
    {"init-settings", RunInitSettings},
    {"ls", RunLs},
    {"df", RunDf},
    {"os", RunOs},
    {"restart", RunRestart},
    {"xml", RunXml},
};

// Prints the manual page, the general help or the help of one command. --man is looked at first,
// so a topic beside it is refused instead of ignored.
int Help(const Options& o, const std::string& topic) {
  if (o.man) {
    if (!topic.empty()) return Refuse(o, kExitUsage, "help --man takes no COMMAND");
    std::fputs(ManPage().c_str(), stdout);
    return kExitOk;
  }
  if (topic.empty()) {
    std::fputs(GeneralHelp().c_str(), stdout);
    return kExitOk;
  }
  const std::string text = CommandHelp(topic);
  // CommandHelp answers an unknown name with "", which is the only test of the topic.
  if (text.empty()) return Refuse(o, kExitUsage, "no command " + topic + " (see tdctl --help)");
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}

int Completion(const Options& o) {
  if (o.operands.size() != 1 || o.operands[0] != "bash")
    return Refuse(o, kExitUsage, "completion takes the shell: tdctl completion bash");
  std::fputs(BashCompletion().c_str(), stdout);
  return kExitOk;
}

// The order of the tests matters: --version wins over any command, and a missing command is
// settled before names are compared. `o` stays changeable up to the end because ResolveCommandHost
// rewrites o.host just before the command runs.
int Run(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (args.empty()) {
    // Nothing asked: the usage, as for a wrong command line.
    std::fputs(GeneralHelp().c_str(), stderr);
    return kExitUsage;
  }
  if (!ParseOptions(args, &o, &error)) return Refuse(o, kExitUsage, error);
  if (o.version) {
    PrintLine(VersionText());
    return kExitOk;
  }
  if (o.command.empty()) {
    if (o.help) return Help(o, "");
    return Refuse(o, kExitUsage, "no COMMAND (see tdctl --help)");
  }
  if (o.command == "help") {
    // `help --help` describes help itself, while `help call --help` falls through and describes
    // call.
    if (o.help && o.operands.empty()) return Help(o, "help");
    if (o.operands.size() > 1) return Refuse(o, kExitUsage, "help takes at most one COMMAND");
    return Help(o, o.operands.empty() ? "" : o.operands[0]);
  }
  if (o.command == "completion") return o.help ? Help(o, o.command) : Completion(o);
  for (const CommandRow& c : kCommands) {
    if (o.command != c.name) continue;
    // `call ORDINAL --help` describes that export; any other --help the command.
    if (o.help && !(o.command == "call" && !o.operands.empty())) return Help(o, o.command);
    // Names are resolved here, once, so that a command finds dotted text in o.host. `call ORDINAL
    // --help` skips this, as a description needs no host.
    if (TalksToHost(o.command) && !(o.command == "call" && o.help) &&
        !ResolveCommandHost(&o, &error))
      return Refuse(o, kExitUsage, error);
    return c.run(o);
  }
  // Reached by names that ParseOptions let through without judging their options.
  return Refuse(o, kExitUsage, "no command " + o.command + " (see tdctl --help)");
}

// Catches what a command throws, so that it ends with a one-line reason and status 1 instead of
// terminating the process.
int Main(const std::vector<std::string>& args) {
  try {
    return Run(args);
  } catch (const std::exception& e) {
    PrintReason(std::string("stopped: ") + e.what());
  } catch (...) {
    PrintReason("stopped by an unexpected error");
  }
  return kExitFailed;
}

}  // namespace

}  // namespace tdctl

#ifdef _WIN32
// The wide entry point: arguments arrive as UTF-16, whatever the code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(tdctl::TerminatedToUtf8(argv[i], static_cast<size_t>(-1)));
  return tdctl::Main(args);
}
#else
int main(int argc, char** argv) {
  return tdctl::Main(std::vector<std::string>(argv + 1, argv + argc));
}
#endif

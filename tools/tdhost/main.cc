// tdhost: the controller host simulator as a program, for tests that run
// outside this process (the Windows build under Wine) and for people trying
// an application without a controller.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/console_input.h"
#include "platform/socket.h"
#include "platform/terminal.h"
#include "platform/thread.h"
#include "tools/common/numbers.h"
#include "tools/tdhost/discovery.h"
#include "tools/tdhost/group.h"
#include "tools/tdhost/line_words.h"
#include "tools/tdhost/listen_words.h"
#include "tools/tdhost/listener.h"
#include "transport/endpoint.h"

namespace {

namespace fs = std::filesystem;
namespace p = td::platform;

const char kUsage[] =
    "tdhost — a simulated controller host.\n"
    "\n"
    "Usage: tdhost [options]\n"
    "  --address ADDR     serve as the host on ADDR (repeatable; default 127.0.0.1)\n"
    "  --port P           command service port, 1 to 65535 (default 5566)\n"
    "  --alarm-port P     the client's alarm port, 1 to 65535 (default 5568)\n"
    "  --control ADDR:P   also take control lines on this TCP address\n"
    "  --ready-file FILE  write FILE once every host listens\n"
    "  --log              print every request on stderr: code, sequence, length, the\n"
    "                     functions that send it (ordinals), its arguments and the\n"
    "                     reply's values by the command's row (a2=7 *a3=65600);\n"
    "                     file requests: type, param, outcome, path\n"
    "  --fault RULE       as the control line \"fault RULE\", on every host (repeatable)\n"
    "  --set ARGS         as the control line \"set ARGS\" (\"ITEM VALUE\" or \"command\n"
    "                     CODE ARG...\"), on every host (repeatable)\n"
    "  --files DIR        keep the file transfer service's files in DIR (created if\n"
    "                     missing, shared by every host); default: a temporary\n"
    "                     directory per host, made by its first file request and\n"
    "                     removed when the program ends (\"file-dir\" names it)\n"
    "  --file-fault RULE  as the control line \"file-fault RULE\", on every host\n"
    "                     (repeatable)\n"
    "  --transfer-wait MS how long a transfer port waits for its connection,\n"
    "                     1 to 600000 (default 10000)\n"
    "  --discovery SERIAL answer the LAN search on UDP port 8000 with SERIAL, from\n"
    "                     the first --address (control lines \"discovery ...\")\n"
    "  --listing DIR      the directory that the listing commands 177 and 182 read\n"
    "                     (default: the file directory; \"host-listing\" sets it\n"
    "                     on one host)\n"
    "  --no-stdin         do not read control lines from standard input\n"
    "  --version          the program's version\n"
    "  --help             this text\n"
    "\n"
    "Control lines come on standard input (answers on standard output) and on\n"
    "the control address; a line that begins with @ADDR goes to the host on\n"
    "ADDR, any other to the first host; \"help\" lists them. A terminal is read\n"
    "only while the program is in its foreground (after `fg` when started with\n"
    "&). The program runs until Ctrl-C, SIGTERM or the control line \"quit\"; at\n"
    "a terminal, the end of input (Ctrl-D) ends it too. On start it says on\n"
    "standard error where it listens. Errors in the options end it with status\n"
    "2; a host that cannot listen, or a ready file that cannot be written, with\n"
    "status 1.\n"
    "\n";

// How often the main thread looks whether a stop was asked for: a signal
// handler may do no more than set a flag.
constexpr int kStopPollMs = 100;
// Pause after a failed accept of a control connection, so that a broken
// listener does not spin.
constexpr int kAcceptPauseMs = 100;
// The longest wait for a transfer connection worth asking for: ten minutes.
constexpr uint64_t kMaxTransferWaitMs = 600000;
// How often standard input at a terminal is looked at again while the
// program is in the background: soon enough after `fg` for a person.
constexpr int kForegroundPollMs = 200;
// One read of standard input: a few control lines.
constexpr size_t kStdinChunkBytes = 4096;

volatile std::sig_atomic_t stopSignal = 0;
std::atomic<bool> quitAsked{false};

extern "C" void OnStopSignal(int signal) { stopSignal = signal; }

// The hosts and the lock that keeps control lines away from them once the
// program stops. It lives until the process ends: the threads that read
// control lines are never joined (they block in a read).
struct Session {
  std::mutex lock;
  bool stopped = false;
  tdhost::CHostGroup group;
  std::unique_ptr<tdhost::CDiscoveryResponder> responder;  // with --discovery

  // The answer to one control line; "quit" asks the program to end.
  std::string Control(const std::string& line) {
    const std::vector<std::string> words = tdhost::Words(line);
    if (words.size() == 1 && words[0] == "quit") {
      quitAsked = true;
      return "ok";
    }
    std::lock_guard<std::mutex> hold(lock);
    if (stopped) return "error stopping";
    if (!words.empty() && words[0] == "discovery")
      return responder ? responder->Control(words) : "error discovery: no responder (--discovery)";
    std::string answer = group.Control(line);
    if (words.size() == 1 && words[0] == "help") {
      if (responder) answer += "; " + tdhost::CDiscoveryResponder::ControlSummary();
      answer += "; quit (ends the program)";
    }
    return answer;
  }

  void Stop() {
    std::lock_guard<std::mutex> hold(lock);
    stopped = true;
    if (responder) responder->Stop();
    group.Stop();
  }
};

// Reachable until the process ends (so that a leak checker sees no leak).
Session* theSession = nullptr;

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "tdhost: %s (see --help)\n", message.c_str());
  std::exit(2);
}

uint16_t PortOf(const std::string& option, const std::string& value) {
  uint64_t port = 0;
  if (!tdhost::ParseUnsigned(value, 65535, &port) || port == 0)
    Refuse(option + ": " + value + " is not a port (1 to 65535)");
  return static_cast<uint16_t>(port);
}

uint32_t AddressOf(const std::string& option, const std::string& value) {
  uint32_t address = 0;
  if (!p::ParseIPv4(value.c_str(), &address))
    Refuse(option + ": " + value + " is not a dotted IPv4 address");
  return address;
}

bool ReadLine(p::SocketHandle s, std::string* line) {
  line->clear();
  for (;;) {
    char c;
    int n = p::Receive(s, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    if (c != '\r') *line += c;
  }
}

bool SendAll(p::SocketHandle s, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    int n = p::Send(s, text.data() + at, static_cast<int>(text.size() - at));
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Serves control connections one after the other, for the life of the process.
void ControlLoop(Session* session, p::SocketHandle listener) {
  for (;;) {
    p::SocketHandle c = p::Accept(listener, nullptr, nullptr);
    if (c == p::kInvalidSocket) {
      p::SleepMs(kAcceptPauseMs);
      continue;
    }
    std::string line;
    while (ReadLine(c, &line))
      if (!SendAll(c, session->Control(line) + "\n")) break;
    p::CloseSocket(c);
  }
}

// Control lines from standard input until its end; at a terminal the end
// (Ctrl-D) ends the program, elsewhere (a pipe, a file, /dev/null, a closed
// input) the hosts go on serving. A terminal is read only while the program
// is in its foreground: started with `&`, it waits until `fg` brings it
// there, and the shell keeps what is typed meanwhile.
void StdinLoop(Session* session, bool terminal) {
  std::string pending;
  char chunk[kStdinChunkBytes];
  auto run = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    std::cout << session->Control(line) << std::endl;
  };
  // After "quit" nothing more is read: what follows is the shell's.
  while (!quitAsked) {
    if (terminal && !p::OwnsStandardInput()) {
      p::SleepMs(kForegroundPollMs);
      continue;
    }
    const int n = p::ReadStandardInput(chunk, static_cast<int>(sizeof chunk));
    if (n < 0 && terminal) {  // sent to the background while it waited
      p::SleepMs(kForegroundPollMs);
      continue;
    }
    if (n <= 0) break;
    pending.append(chunk, static_cast<size_t>(n));
    for (size_t end; !quitAsked && (end = pending.find('\n')) != std::string::npos;) {
      run(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  if (!quitAsked) run(pending);
  if (terminal) quitAsked = true;
}

// A listener for control lines on ADDR:PORT; exits with a reason when there
// is none.
p::SocketHandle OpenControl(const std::string& endpoint) {
  size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos) Refuse("--control: " + endpoint + " is not ADDR:PORT");
  uint32_t address = AddressOf("--control", endpoint.substr(0, colon));
  uint16_t port = PortOf("--control", endpoint.substr(colon + 1));
  p::SocketHandle s = p::kInvalidSocket;
  int socketError = 0;
  const td::Status status = tdhost::ListenOn(address, port, &s, &socketError);
  if (status == TCP_OK) return s;
  std::fprintf(stderr, "tdhost: cannot listen for control lines on %s: %s\n", endpoint.c_str(),
               tdhost::ListenFailureWords(status, socketError, port).c_str());
  std::exit(1);
}

// The file directory of --files, made if missing and absolute; exits with a
// reason when it cannot be used, before any host listens.
std::string UsableDirectory(const std::string& option, const std::string& dir) {
  const fs::path path(dir);
  std::error_code ec, status;
  if (fs::exists(path, ec) && !fs::is_directory(path, ec))
    Refuse(option + ": " + dir + " is not a directory");
  fs::create_directories(path, ec);
  // The status with an error code of its own: a path the system cannot
  // even look at (too long, a loop of links) is refused, not thrown.
  if (!fs::is_directory(path, status))
    Refuse(option + ": " + dir + " cannot be made: " + (ec ? ec : status).message());
  return fs::absolute(path, ec).string();
}

// Writes "ready" to `file`; false with the system's reason when it cannot.
bool WriteReadyFile(const std::string& file, std::string* why) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  bool written = f && std::fputs("ready\n", f) >= 0;
  const int error = errno;
  if (f && std::fclose(f) != 0) written = false;
  if (!written) *why = std::strerror(f ? errno : error);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  // Started with & from an interactive shell, the program shares the shell's
  // terminal: it must never be stopped by it, or SIGTERM could not end it.
  p::KeepTerminalFromStopping();
  std::vector<std::string> addresses;
  tdhost::HostOptions options;
  std::string control, readyFile;
  // "fault RULE", "set ARGS" and "file-fault RULE": the option and the line.
  std::vector<std::pair<std::string, std::string>> presets;
  bool readStdin = true;
  bool discovery = false;
  tdhost::ResponderOptions responderOptions;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Refuse(a + " needs a value");
      return argv[++i];
    };
    if (a == "--version") {
      std::puts("tdhost " TD_HOST_VERSION);
      return 0;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(tdhost::CHost::Help().c_str(), stdout);
      std::fputs(tdhost::CDiscoveryResponder::ControlHelp().c_str(), stdout);
      return 0;
    } else if (a == "--address") {
      std::string address = value();
      AddressOf(a, address);
      addresses.push_back(address);
    } else if (a == "--port") {
      options.port = PortOf(a, value());
    } else if (a == "--alarm-port") {
      options.alarmPort = PortOf(a, value());
    } else if (a == "--control") {
      control = value();
    } else if (a == "--ready-file") {
      readyFile = value();
    } else if (a == "--log") {
      options.log = true;
    } else if (a == "--fault") {
      presets.emplace_back(a, "fault " + value());
    } else if (a == "--set") {
      presets.emplace_back(a, "set " + value());
    } else if (a == "--file-fault") {
      presets.emplace_back(a, "file-fault " + value());
    } else if (a == "--files") {
      options.files.directory = UsableDirectory(a, value());
    } else if (a == "--transfer-wait") {
      std::string v = value();
      uint64_t ms = 0;
      if (!tdhost::ParseUnsigned(v, kMaxTransferWaitMs, &ms) || ms == 0)
        Refuse(a + ": " + v + " is not a wait in ms (1 to " + std::to_string(kMaxTransferWaitMs) +
               ")");
      options.files.acceptWaitMs = static_cast<int>(ms);
    } else if (a == "--discovery") {
      discovery = true;
      responderOptions.serial = value();
    } else if (a == "--listing") {
      options.services.listing = value();
    } else if (a == "--no-stdin") {
      readStdin = false;
    } else {
      Refuse("unknown option " + a);
    }
  }
  if (addresses.empty()) addresses.push_back("127.0.0.1");
  if (p::SocketStartup() != 0) {
    std::fprintf(stderr, "tdhost: sockets could not be started\n");
    return 1;
  }

  // A rule that is wrong is refused before anything listens.
  {
    tdhost::CHost probe(options);
    for (const auto& [option, line] : presets) {
      std::string answer = probe.Control(line);
      if (answer.rfind("ok", 0) != 0)
        Refuse(option + " '" + line.substr(line.find(' ') + 1) +
               "': " + answer.substr(answer.find(' ') + 1));
    }
  }

  // The control address is taken first: a failure ends the program before
  // any host listens.
  const p::SocketHandle controlListener =
      control.empty() ? p::kInvalidSocket : OpenControl(control);
  theSession = new Session;  // never freed: see Session
  Session* session = theSession;
  for (const std::string& address : addresses) {
    options.address = address;
    int socketError = 0;
    if (td::Status s = session->group.Add(options, &socketError)) {
      std::fprintf(stderr, "tdhost: cannot listen on %s:%d: %s\n", address.c_str(), options.port,
                   tdhost::ListenFailureWords(s, socketError, options.port).c_str());
      session->Stop();
      return 1;
    }
    for (const auto& preset : presets) session->group.Control("@" + address + " " + preset.second);
  }
  const std::string files = options.files.directory.empty()
                                ? "files in a temporary directory made on first use"
                                : "files from " + options.files.directory;
  for (const std::string& address : addresses)
    std::fprintf(stderr, "tdhost: listening on %s:%d (commands), %s\n", address.c_str(),
                 options.port, files.c_str());
  if (!options.services.listing.empty())
    std::fprintf(stderr, "tdhost: directory listings from %s\n", options.services.listing.c_str());
  if (!control.empty()) std::fprintf(stderr, "tdhost: control lines on %s\n", control.c_str());
  if (discovery) {
    responderOptions.address = addresses.front();
    session->responder = std::make_unique<tdhost::CDiscoveryResponder>(responderOptions);
    if (td::Status s = session->responder->Start()) {
      std::fprintf(stderr, "tdhost: cannot listen for the LAN search on UDP port %d: %s\n",
                   responderOptions.port, tdhost::ListenFailureWords(s).c_str());
      session->Stop();
      return 1;
    }
    std::fprintf(stderr, "tdhost: answering the LAN search for %s on UDP port %d\n",
                 responderOptions.serial.c_str(), responderOptions.port);
  }
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  if (controlListener != p::kInvalidSocket)
    std::thread(ControlLoop, session, controlListener).detach();
  std::string why;
  if (!readyFile.empty() && !WriteReadyFile(readyFile, &why)) {
    std::fprintf(stderr, "tdhost: cannot write the ready file %s: %s\n", readyFile.c_str(),
                 why.c_str());
    session->Stop();
    return 1;
  }
  if (readStdin) std::thread(StdinLoop, session, p::StdinIsTerminal()).detach();

  while (!stopSignal && !quitAsked) p::SleepMs(kStopPollMs);
  session->Stop();
  std::fflush(stdout);
  return 0;
}

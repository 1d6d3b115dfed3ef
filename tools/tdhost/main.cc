// tdhost: the controller host simulator as a program, for tests that run
// outside this process (the Windows build under Wine) and for people trying
// an application without a controller.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "tools/tdhost/group.h"

namespace {

namespace p = td::platform;

const char kUsage[] =
    "tdhost — a simulated controller host.\n"
    "\n"
    "Usage: tdhost [options]\n"
    "  --address ADDR     serve as the host on ADDR (repeatable; default 127.0.0.1)\n"
    "  --port P           command service port (default 5566)\n"
    "  --alarm-port P     the client's alarm port (default 5568)\n"
    "  --control ADDR:P   also take control lines on this TCP address\n"
    "  --ready-file FILE  write FILE once every host listens\n"
    "  --log              print every request on stderr (commands: code, sequence,\n"
    "                     length; file requests: type, param, outcome, path)\n"
    "  --fault RULE       as the control line \"fault RULE\", on every host (repeatable)\n"
    "  --files DIR        keep the file transfer service's files in DIR (created if\n"
    "                     missing, shared by every host); default: a temporary\n"
    "                     directory per host, made by its first file request and\n"
    "                     removed when the program ends at the end of its input\n"
    "                     (\"file-dir\" names it)\n"
    "  --file-fault RULE  as the control line \"file-fault RULE\", on every host\n"
    "                     (repeatable)\n"
    "  --transfer-wait MS how long a transfer port waits for its connection\n"
    "                     (default 10000)\n"
    "  --no-stdin         do not read control lines from standard input\n"
    "  --help             this text\n"
    "\n"
    "Control lines come on standard input (answers on standard output) and on\n"
    "the control address; a line that begins with @ADDR goes to the host on\n"
    "ADDR, any other to the first host. The program ends at the end of standard\n"
    "input unless a control address is given.\n"
    "\n";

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
void ControlLoop(tdhost::CHostGroup* group, p::SocketHandle listener) {
  for (;;) {
    p::SocketHandle c = p::Accept(listener, nullptr, nullptr);
    if (c == p::kInvalidSocket) continue;
    std::string line;
    while (ReadLine(c, &line))
      if (!SendAll(c, group->Control(line) + "\n")) break;
    p::CloseSocket(c);
  }
}

p::SocketHandle OpenControl(const std::string& endpoint) {
  size_t colon = endpoint.rfind(':');
  uint32_t address = 0;
  if (colon == std::string::npos || !p::ParseIPv4(endpoint.substr(0, colon).c_str(), &address))
    return p::kInvalidSocket;
  int port = std::atoi(endpoint.c_str() + colon + 1);
  p::SocketHandle s = p::CreateStreamSocket();
  if (s == p::kInvalidSocket) return s;
  if (p::SetReuseAddress(s, true) != 0 || p::Bind(s, address, static_cast<uint16_t>(port)) != 0 ||
      p::Listen(s, -1) != 0) {
    p::CloseSocket(s);
    return p::kInvalidSocket;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> addresses;
  tdhost::HostOptions options;
  std::string control, readyFile;
  std::vector<std::string> faults;  // "fault RULE" and "file-fault RULE" lines
  bool readStdin = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tdhost: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(tdhost::CHost::Help().c_str(), stdout);
      return 0;
    } else if (a == "--address") {
      addresses.push_back(value());
    } else if (a == "--port") {
      options.port = std::atoi(value().c_str());
    } else if (a == "--alarm-port") {
      options.alarmPort = std::atoi(value().c_str());
    } else if (a == "--control") {
      control = value();
    } else if (a == "--ready-file") {
      readyFile = value();
    } else if (a == "--log") {
      options.log = true;
    } else if (a == "--fault") {
      faults.push_back("fault " + value());
    } else if (a == "--file-fault") {
      faults.push_back("file-fault " + value());
    } else if (a == "--files") {
      options.files.directory = value();
    } else if (a == "--transfer-wait") {
      options.files.acceptWaitMs = std::atoi(value().c_str());
    } else if (a == "--no-stdin") {
      readStdin = false;
    } else {
      std::fprintf(stderr, "tdhost: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
  }
  if (addresses.empty()) addresses.push_back("127.0.0.1");
  if (p::SocketStartup() != 0) return 1;

  tdhost::CHostGroup group;
  for (const std::string& address : addresses) {
    options.address = address;
    if (td::Status s = group.Add(options)) {
      std::fprintf(stderr, "tdhost: cannot listen on %s:%d (status 0x%x)\n", address.c_str(),
                   options.port, s);
      return 1;
    }
    for (const std::string& f : faults) {
      std::string answer = group.Control("@" + address + " " + f);
      if (answer.rfind("ok", 0) != 0) {
        std::fprintf(stderr, "tdhost: --%s: %s\n", f.c_str(), answer.c_str());
        return 2;
      }
    }
  }
  std::thread controlThread;
  if (!control.empty()) {
    p::SocketHandle listener = OpenControl(control);
    if (listener == p::kInvalidSocket) {
      std::fprintf(stderr, "tdhost: cannot listen for control lines on %s\n", control.c_str());
      return 1;
    }
    controlThread = std::thread(ControlLoop, &group, listener);
  }
  if (!readyFile.empty()) std::ofstream(readyFile) << "ready\n";

  if (readStdin) {
    for (std::string line; std::getline(std::cin, line);) {
      if (line.empty()) continue;
      std::cout << group.Control(line) << std::endl;
    }
  }
  if (controlThread.joinable()) controlThread.join();  // until the process is ended
  group.Stop();
  return 0;
}

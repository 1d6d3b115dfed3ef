// One simulated controller host on one address: the command service (every
// command of the table, the probe), the alarm connection back to the client,
// the file transfer service (file_service.h), faults on request, and a log of
// the requests served. Driven through control lines (Control), from tests
// in-process or from the tdhost program.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/socket.h"
#include "tools/tdhost/faults.h"
#include "tools/tdhost/file_service.h"
#include "tools/tdhost/host_services.h"
#include "tools/tdhost/model.h"
#include "transport/endpoint.h"

namespace tdhost {

struct HostOptions {
  std::string address = "127.0.0.1";
  int port = 5566;       // the command service
  int alarmPort = 5568;  // where the client listens for alarms
  bool log = false;      // print each request on standard error
  // How long an alarm waits for its acknowledgement.
  int ackTimeoutMs = 5000;
  // The file transfer service: its directory (empty: a temporary one) and
  // its waits.
  FileServiceOptions files;
  // The services of the host's machine (listings, version, restart, ...).
  HostServiceOptions services;
};

class CHost {
 public:
  explicit CHost(HostOptions options);
  ~CHost();
  CHost(const CHost&) = delete;
  CHost& operator=(const CHost&) = delete;

  // Listens on the address and port and starts serving; 0 or the status of
  // the failed step (listenError() then holds the system's socket error of
  // a failed listen, 0 when there is none).
  td::Status Start();
  int listenError() const { return listenError_; }
  // Closes every connection and stops; waits for every thread.
  void Stop();

  // Runs one control line and returns its one-line answer, "ok ..." or
  // "error ...". The lines are those of ControlHelp().
  std::string Control(const std::string& line);
  static std::string ControlHelp();
  // The usage of every control line, on one line: the answer to "help".
  static std::string ControlSummary();
  // ControlHelp and the file transfer service's lines: what --help prints.
  static std::string Help();

  const std::string& address() const { return options_.address; }
  int port() const { return port_; }
  // The directory of the file transfer service (once started; a temporary
  // one is made now if none was given).
  std::filesystem::path FilesRoot() { return files_.Root(); }

 private:
  struct Connection {
    int id = 0;
    uint32_t peer = 0;
    std::unique_ptr<td::CTCPFunction> endpoint;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> drop{false};
  };
  struct LogEntry {
    uint16_t code;
    uint8_t sequence;
    uint32_t length;
    int connection;
  };

  void AcceptLoop();
  void Serve(Connection* c);
  // Answers one command frame; false when the connection is to be closed.
  bool ServeCommand(Connection* c, const uint8_t* payload, uint32_t length, uint32_t param);
  void Record(const Connection* c, uint16_t code, uint8_t sequence, const uint8_t* payload,
              uint32_t length);
  void Reap(bool all);
  // Prints "tdhost ADDRESS: text" on standard error when the log is on.
  void LogLine(const std::string& text);
  // The control line "set ...": values preset in the model.
  std::string Preset(const std::vector<std::string>& words, const std::string& line);

  std::string Alarm(const std::vector<uint8_t>& payload, bool wantAck, int waitMs, uint32_t to,
                    int tries);
  bool ConnectAlarm(uint32_t to);
  std::string AlarmState();

  HostOptions options_;
  uint32_t ownAddress_ = 0;
  int port_ = 0;
  int listenError_ = 0;
  td::platform::SocketHandle listener_ = td::platform::kInvalidSocket;
  td::platform::EventHandle acceptEvent_ = nullptr;
  td::platform::EventHandle stopEvent_ = nullptr;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;

  std::mutex connectionsLock_;
  std::list<std::unique_ptr<Connection>> connections_;
  int connectionCount_ = 0;
  std::atomic<uint32_t> lastClient_{0};

  CControllerModel model_;
  CFaultList faults_;
  CFileService files_;
  CHostServices services_;

  std::mutex logLock_;
  std::atomic<bool> log_{false};
  std::vector<LogEntry> logEntries_;
  std::map<uint16_t, std::vector<uint8_t>> lastRequest_;
  uint64_t requests_ = 0;
  uint64_t badRequests_ = 0;

  std::mutex alarmLock_;
  td::CTCPFunction alarm_;
};

}  // namespace tdhost

// The alarm port of one connection object. A process has one listening
// socket per alarm port number, shared by all its connection objects: each
// accepted connection goes to an object whose command connection is
// connected to the connection's peer and that holds no alarm connection yet;
// a connection from any other peer is closed at once. The object sees the
// shared port through the operations of a listening server.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/event.h"
#include "platform/socket.h"
#include "transport/endpoint.h"
#include "transport/status.h"

namespace td {

class SharedAlarmPort;

class CAlarmListener {
 public:
  CAlarmListener();
  ~CAlarmListener();
  CAlarmListener(const CAlarmListener&) = delete;
  CAlarmListener& operator=(const CAlarmListener&) = delete;

  // Accept alarm connections only from `address` (network byte order; 0:
  // from nobody), the host of the owner's command connection.
  void SetHost(uint32_t address);
  uint32_t Host() const { return host_.load(); }

  // Listens on `port` (the shared socket, opened by the first listener of the
  // process) and accepts again; TCP_OK or the status of the failed step.
  Status Listen(int port);
  // Waits for a connection handed to this listener and attaches it to
  // `connection` with the peer's dotted address. TCP_STOPPED once stopped
  // (the stop stays set), TCP_WAIT_TIMEOUT after GetTimeout ms (0: no limit).
  Status Accept(CTCPFunction& connection);
  // Stops accepting: connections from the host are refused until Listen.
  bool Close();
  // Ends the current and every later Accept at once.
  bool SignalStop();
  // Leaves the shared port; the last listener to leave closes it.
  void Leave();

  int GetTimeout() const { return timeout_; }
  void SetTimeout(int ms) { timeout_ = ms; }
  bool IsListening() const;
  int port() const { return port_; }

 private:
  friend class SharedAlarmPort;

  std::atomic<uint32_t> host_{0};
  platform::EventHandle handoff_ = nullptr;  // set when a connection was handed over
  platform::EventHandle stop_ = nullptr;
  int timeout_ = 0;
  int port_ = 0;
  // Guarded by the shared port's lock.
  SharedAlarmPort* shared_ = nullptr;
  bool accepting_ = false;
  platform::SocketHandle pending_ = platform::kInvalidSocket;
  uint32_t pendingPeer_ = 0;
};

// Waits up to `limitMs` for the accept thread of every shared port to be
// gone, without telling it anything: for process exit, where the system ends
// the threads itself.
void AwaitAlarmPortThreads(int limitMs);

}  // namespace td

#include "connection/alarm_port.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/thread_annotations.h"

namespace td {

// One listening socket on one port, with a thread that accepts and routes.
class SharedAlarmPort {
 public:
  // Adds `listener` to the port's listeners, opening the port first when
  // nobody listens on it yet.
  static Status Join(CAlarmListener* listener, int port);
  // Removes `listener`; the port closes when its last listener leaves.
  static void Leave(CAlarmListener* listener);

  // Guards the listeners and their accepting_ and pending_ fields (which the
  // analysis cannot tie to this lock: a listener reaches it through shared_).
  platform::PlainMutex lock;

 private:
  friend void AwaitAlarmPortThreads(int limitMs);

  Status Open(int port);
  void Shut();
  static uint32_t ThreadMain(void* self);
  void AcceptLoop();
  void Route(platform::SocketHandle s, uint32_t peer);

  platform::SocketHandle socket_ = platform::kInvalidSocket;
  platform::EventHandle acceptEvent_ = nullptr;
  platform::EventHandle stopEvent_ = nullptr;
  platform::EventHandle endedEvent_ = nullptr;  // set by the accept thread as its last step
  platform::ThreadHandle thread_ = nullptr;
  bool started_ = false;
  std::vector<CAlarmListener*> listeners_ GUARDED_BY(lock);
};

namespace {

// Accepts taken off the socket per wake-up; the rest wait for the next one.
constexpr int kAcceptsPerWake = 64;
// Pause after an accept that failed for another reason than "none left"
// (descriptors exhausted, ...), so a persistent failure cannot spin.
constexpr uint32_t kAcceptFailurePauseMs = 10;

// The status of the socket call that just failed (never TCP_OK).
Status FailureStatus() {
  Status s = CTCPFunction::LastSocketStatus();
  return s != TCP_OK ? s : static_cast<Status>(TCP_FAILED);
}

// Guards the registry. Built on first use in storage of its own and never
// destroyed, so it serves through the process's own teardown, when
// connection objects that are static members of the library leave their
// port: a mutex of static storage is destroyed in an order between files that
// nothing decides, and the standard library's mutex has a destructor on some
// systems (MinGW's).
platform::PlainMutex& RegistryLock() {
  alignas(platform::PlainMutex) static unsigned char storage[sizeof(platform::PlainMutex)];
  static platform::PlainMutex* const lock = new (storage) platform::PlainMutex;
  return *lock;
}

// The ports open in this process. It exists while any port is open and goes
// with the last one, so an unloaded library leaves nothing behind.
struct PortRegistry {
  std::vector<SharedAlarmPort*> ports;
  std::vector<int> portNumbers;
};
PortRegistry* gRegistry GUARDED_BY(RegistryLock()) = nullptr;

}  // namespace

Status SharedAlarmPort::Join(CAlarmListener* listener, int port) {
  platform::PlainLock registryLock(RegistryLock());
  if (!gRegistry) gRegistry = new PortRegistry;
  PortRegistry& r = *gRegistry;
  SharedAlarmPort* shared = nullptr;
  for (size_t i = 0; i < r.ports.size(); ++i)
    if (port != 0 && r.portNumbers[i] == port) shared = r.ports[i];
  if (!shared) {
    shared = new SharedAlarmPort;
    Status s = shared->Open(port);
    if (s != TCP_OK) {
      delete shared;
      if (r.ports.empty()) {
        delete gRegistry;
        gRegistry = nullptr;
      }
      return s;
    }
    r.ports.push_back(shared);
    r.portNumbers.push_back(port);
  }
  platform::PlainLock portLock(shared->lock);
  shared->listeners_.push_back(listener);
  listener->shared_ = shared;
  listener->accepting_ = true;
  return TCP_OK;
}

void SharedAlarmPort::Leave(CAlarmListener* listener) {
  platform::PlainLock registryLock(RegistryLock());
  SharedAlarmPort* shared = listener->shared_;
  if (!shared) return;  // joined, so the registry exists
  PortRegistry& r = *gRegistry;
  bool last;
  {
    platform::PlainLock portLock(shared->lock);
    auto& l = shared->listeners_;
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
    if (listener->pending_ != platform::kInvalidSocket) platform::CloseSocket(listener->pending_);
    listener->pending_ = platform::kInvalidSocket;
    listener->accepting_ = false;
    listener->shared_ = nullptr;
    last = l.empty();
  }
  if (!last) return;
  for (size_t i = 0; i < r.ports.size(); ++i) {
    if (r.ports[i] == shared) {
      r.ports.erase(r.ports.begin() + i);
      r.portNumbers.erase(r.portNumbers.begin() + i);
      break;
    }
  }
  // The accept thread takes only the port's lock, never the registry's, so
  // it can be awaited here; a new listener meanwhile waits for the registry.
  shared->Shut();
  delete shared;
  if (r.ports.empty()) {
    delete gRegistry;
    gRegistry = nullptr;
  }
}

Status SharedAlarmPort::Open(int port) {
  started_ = platform::SocketStartup() == 0;
  if (!started_) return TCP_NOT_STARTED;
  socket_ = platform::CreateStreamSocket();
  if (socket_ == platform::kInvalidSocket) {
    Shut();
    return TCP_NO_SOCKET;
  }
  Status status = TCP_OK;
  if (platform::SetReuseAddress(socket_, true) != 0 ||
      platform::Bind(socket_, 0, static_cast<uint16_t>(port)) != 0 ||
      platform::Listen(socket_, -1) != 0) {
    status = FailureStatus();
  } else {
    acceptEvent_ = platform::CreateEvent(true, false);
    stopEvent_ = platform::CreateEvent(true, false);
    endedEvent_ = platform::CreateEvent(true, false);
    if (!acceptEvent_ || !stopEvent_ || !endedEvent_ ||
        platform::EventSelect(socket_, acceptEvent_, platform::kFdAccept) != 0) {
      status = FailureStatus();
    } else {
      uint32_t id = 0;
      thread_ = platform::StartThread(&SharedAlarmPort::ThreadMain, this, &id);
      if (!thread_) status = TCP_FAILED;
    }
  }
  if (status != TCP_OK) Shut();
  return status;
}

void SharedAlarmPort::Shut() {
  if (thread_) {
    platform::SetEvent(stopEvent_);
    // Not the thread's handle alone: while the library is unloaded on Windows
    // an exiting thread waits for the loader lock, which the caller may hold.
    platform::WaitForThreadLastStep(thread_, endedEvent_);
    platform::CloseThread(thread_);
    thread_ = nullptr;
  }
  if (socket_ != platform::kInvalidSocket) platform::CloseSocket(socket_);
  socket_ = platform::kInvalidSocket;
  if (acceptEvent_) platform::CloseEvent(acceptEvent_);
  if (stopEvent_) platform::CloseEvent(stopEvent_);
  if (endedEvent_) platform::CloseEvent(endedEvent_);
  acceptEvent_ = stopEvent_ = endedEvent_ = nullptr;
  if (started_) platform::SocketCleanup();
  started_ = false;
}

uint32_t SharedAlarmPort::ThreadMain(void* self) {
  auto* port = static_cast<SharedAlarmPort*>(self);
  port->AcceptLoop();
  platform::SetEvent(port->endedEvent_);
  return 0;
}

void SharedAlarmPort::AcceptLoop() {
  for (;;) {
    platform::EventHandle events[2] = {stopEvent_, acceptEvent_};
    if (platform::WaitForEvents(events, 2, platform::kWaitInfinite) != 1) return;
    platform::NetworkEvents ne;
    platform::EnumNetworkEvents(socket_, acceptEvent_, &ne);
    for (int i = 0; i < kAcceptsPerWake; ++i) {
      uint32_t peer = 0;
      uint16_t peerPort = 0;
      platform::SocketHandle s = platform::Accept(socket_, &peer, &peerPort);
      if (s == platform::kInvalidSocket) {
        if (platform::LastSocketError() != platform::kWsaeWouldBlock)
          platform::SleepMs(kAcceptFailurePauseMs);
        break;
      }
      Route(s, peer);
    }
  }
}

void SharedAlarmPort::Route(platform::SocketHandle s, uint32_t peer) {
  platform::PlainLock portLock(lock);
  for (CAlarmListener* l : listeners_) {
    if (l->accepting_ && l->pending_ == platform::kInvalidSocket && peer != 0 &&
        l->host_.load() == peer) {
      l->pending_ = s;
      l->pendingPeer_ = peer;
      platform::SetEvent(l->handoff_);
      return;
    }
  }
  // Not the host of any connection object here, or every object connected
  // to it already serves an alarm connection: the peer sees its connection
  // closed at once.
  platform::CloseSocket(s);
}

CAlarmListener::CAlarmListener() {
  handoff_ = platform::CreateEvent(false, false);
  stop_ = platform::CreateEvent(true, false);
}

CAlarmListener::~CAlarmListener() {
  Leave();
  if (handoff_) platform::CloseEvent(handoff_);
  if (stop_) platform::CloseEvent(stop_);
}

void CAlarmListener::SetHost(uint32_t address) { host_.store(address); }

Status CAlarmListener::Listen(int port) {
  if (shared_ && port_ != port) Leave();
  if (!shared_) {
    Status s = SharedAlarmPort::Join(this, port);
    if (s != TCP_OK) return s;
    port_ = port;
    return TCP_OK;
  }
  platform::PlainLock portLock(shared_->lock);
  accepting_ = true;
  return TCP_OK;
}

Status CAlarmListener::Accept(CTCPFunction& connection) {
  if (!shared_) return TCP_NOT_LISTENING;
  for (;;) {
    platform::EventHandle events[2] = {stop_, handoff_};
    int w = platform::WaitForEvents(events, 2, timeout_ > 0 ? timeout_ : platform::kWaitInfinite);
    if (w == 0) return TCP_STOPPED;
    if (w == platform::kWaitTimeout) return TCP_WAIT_TIMEOUT;
    if (w != 1) return TCP_FAILED;
    platform::SocketHandle s;
    uint32_t peer;
    {
      platform::PlainLock portLock(shared_->lock);
      s = pending_;
      peer = pendingPeer_;
      pending_ = platform::kInvalidSocket;
    }
    if (s == platform::kInvalidSocket) continue;
    return connection.AttachAccepted(s, peer);
  }
}

bool CAlarmListener::Close() {
  if (!shared_) return false;
  platform::PlainLock portLock(shared_->lock);
  bool was = accepting_;
  accepting_ = false;
  if (pending_ != platform::kInvalidSocket) platform::CloseSocket(pending_);
  pending_ = platform::kInvalidSocket;
  return was;
}

bool CAlarmListener::SignalStop() { return stop_ && platform::SetEvent(stop_); }

void CAlarmListener::Leave() { SharedAlarmPort::Leave(this); }

bool CAlarmListener::IsListening() const {
  if (!shared_) return false;
  platform::PlainLock portLock(shared_->lock);
  return accepting_;
}

void AwaitAlarmPortThreads(int limitMs) {
  // A thread ended by the system may have died holding the lock.
  if (!RegistryLock().TryEnter()) return;
  if (gRegistry) {
    for (SharedAlarmPort* port : gRegistry->ports)
      if (port->thread_) platform::WaitForThread(port->thread_, limitMs);
  }
  RegistryLock().Leave();
}

}  // namespace td

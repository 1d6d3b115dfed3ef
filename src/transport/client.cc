#include "transport/client.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "platform/thread.h"
#include "transport/text.h"

namespace td {

namespace {

// The pause of OnRetrying when no hook decides: keeps an endless retry from
// spinning.
constexpr uint32_t kRetryPauseMs = 5;

// Pauses between the reconnect attempts of one transaction while the host
// stays away: the first attempt goes at once, so a host that restarted is
// found again without delay; the pause before each further attempt doubles
// from the first value up to the last, which bounds a dead host's cost to
// about one connect a second.
constexpr uint32_t kReconnectPauseFirstMs = 5;
constexpr uint32_t kReconnectPauseMaxMs = 1000;

// The pause before the next reconnect attempt of one transaction.
class ReconnectPause {
 public:
  // The pause due now (0 before the first attempt); the next one grows.
  uint32_t Take() {
    uint32_t now = next_;
    next_ = next_ == 0 ? kReconnectPauseFirstMs : std::min(2 * next_, kReconnectPauseMaxMs);
    return now;
  }

 private:
  uint32_t next_ = 0;
};

// Whether a failed send or receive says the connection itself is gone: the
// socket is still held, but sending or waiting on it again would fail for
// ever, so the transaction reconnects instead.
bool ConnectionLost(Status s) {
  return s == TCP_RESET || s == TCP_ABORTED || s == TCP_NET_RESET || s == TCP_NOT_CONNECTED ||
         s == TCP_PEER_CLOSED;
}

// The host text a connect uses: null, "" and exactly "localhost" stand for
// the loopback address; everything else is used as it is.
std::string HostText(const char* host) {
  if (!host || !*host || std::strcmp(host, "localhost") == 0) return "127.0.0.1";
  return host;
}

}  // namespace

CTCPFunctionClient::CTCPFunctionClient() = default;
CTCPFunctionClient::~CTCPFunctionClient() = default;

void CTCPFunctionClient::OnRetrying(Status status, const tdchar* text, int32_t* abort) {
  notified = true;
  if (RetryingHook hook = retryingHook.load()) {
    hook(this, status, text, abort);
  } else {
    platform::SleepMs(kRetryPauseMs);
  }
}

void CTCPFunctionClient::OnRetried(const tdchar* text) {
  if (RetriedHook hook = retriedHook.load()) hook(this, text);
}

void CTCPFunctionClient::OnConfirmRetry(int32_t state) {
  if (ConfirmRetryHook hook = confirmRetryHook.load()) hook(this, state);
}

void CTCPFunctionClient::SetSearchWaitFactor(int factor) {
  platform::Lock lock(searchLock);
  searchWaitFactor = factor;
}

Status CTCPFunctionClient::ConnectW(const tdchar* host, int portNumber) {
  std::string narrow = platform::WideToAnsi(host);
  return Connect(host ? narrow.c_str() : nullptr, portNumber);
}

Status CTCPFunctionClient::Connect(const char* host, int portNumber) {
  if (!started) return TCP_NOT_STARTED;
  try {
    if (socket != platform::kInvalidSocket) {
      OnConfirmRetry(1);
      Close();
    } else {
      OnConfirmRetry(0);
    }
    // A copy: the caller may pass our own address text, which changes below.
    const std::string text = HostText(host);
    uint32_t address;
    if (!platform::ParseIPv4(text.c_str(), &address)) return TCP_BAD_ADDRESS;
    const auto wirePort = static_cast<uint16_t>(portNumber);

    platform::SocketHandle s = platform::CreateStreamSocket();
    if (s == platform::kInvalidSocket) return TCP_NO_SOCKET;
    // Without a timeout the connect waits as long as the system lets it, but
    // on the events like a limited one: a connect blocked in the system
    // could not be ended by the stop event (a closed handle's reconnect to a
    // host that takes no connection would outlive the close by minutes).
    const bool unlimited = GetTimeout() == 0;
    Status st = ConnectOnEvents(s, address, wirePort, text.c_str(), portNumber);
    // Only a connect without limit starts the command sequence again.
    if (st == TCP_OK && unlimited) sequence = 0;
    return st;
  } catch (...) {
    return TCP_FAILED;
  }
}

Status CTCPFunctionClient::ConnectOnEvents(platform::SocketHandle s, uint32_t address,
                                           uint16_t wirePort, const char* host, int portNumber) {
  platform::EventHandle connectEvent = platform::CreateEvent(true, false);
  if (!connectEvent) {
    platform::CloseSocket(s);
    return TCP_FAILED;
  }
  Status result = TCP_FAILED;
  platform::EventSelect(s, connectEvent, platform::kFdConnect);
  if (platform::Connect(s, address, wirePort) != 0) {
    Status st = LastSocketStatus();
    if (st != TCP_WOULD_BLOCK) {
      CloseEventRetrying(connectEvent);
      platform::CloseSocket(s);
      return st;
    }
  }
  platform::EventHandle events[2] = {connectEvent, stopEvent};
  int which = platform::WaitForEvents(events, 2, WaitLimit());
  if (which == 0) {
    platform::NetworkEvents ne;
    if (platform::EnumNetworkEvents(s, connectEvent, &ne) != 0 ||
        !(ne.events & platform::kFdConnect)) {
      result = TCP_FAILED;
    } else if (ne.errors[platform::kFdConnectBit] != 0) {
      result = StatusFromWinsock(ne.errors[platform::kFdConnectBit]);
    } else {
      platform::EventSelect(s, connectEvent, 0);
      CloseEventRetrying(connectEvent);
      Status st = Attach(s);
      if (st != TCP_OK) {
        platform::CloseSocket(s);
        return st;
      }
      SetAddressA(host);
      port = portNumber;
      return TCP_OK;
    }
  } else if (which == 1) {
    platform::ResetEvent(stopEvent);
    result = TCP_STOPPED;
  } else if (which == platform::kWaitTimeout) {
    result = TCP_WAIT_TIMEOUT;
  }
  CloseEventRetrying(connectEvent);
  platform::CloseSocket(s);
  return result;
}

void CTCPFunctionClient::NotifyCommand(CTCPFunction* endpoint, Status status, const tdchar* text,
                                       int* retry) {
  auto* client = static_cast<CTCPFunctionClient*>(endpoint);
  tdstring full = AsciiToText("DoCmd:");
  if (text) full += text;
  *retry = (status == TCP_NO_BUFFERS || status == TCP_WOULD_BLOCK) ? 1 : 0;
  client->abortFlag = 0;
  client->OnRetrying(status, full.c_str(), &client->abortFlag);
  if (client->abortFlag == kAbortTransaction) *retry = 0;
}

Status CTCPFunctionClient::Exchange(uint16_t type, const void* request, uint32_t length,
                                    uint16_t* replyType, void* reply, uint32_t capacity,
                                    uint32_t* replyLength, uint32_t* param) {
  if (!IsConnected()) {
    OnConfirmRetry(0);
    return TCP_NOT_CONNECTED;
  }
  OnConfirmRetry(1);
  platform::Lock lock(transactionLock);
  notified = false;
  const uint32_t requestParam = *param;
  bool sent = false;

  enum class Step { kSend, kReceive, kCheck, kReconnect };
  Step step = Step::kSend;
  // Lives as long as the transaction: only an answer proves that the host
  // is back (one that accepts and closes at once would otherwise be called
  // in a tight loop), and the answer ends the transaction.
  ReconnectPause pause;
  Status s = TCP_OK;
  for (;;) {
    switch (step) {
      case Step::kSend:
        s = SendFrame(type, request, length, requestParam, NotifyCommand);
        if (s == TCP_OK) {
          sent = true;
          step = Step::kReceive;
        } else if (abortFlag == kAbortTransaction) {
          Close();
          return s;
        } else {
          if (ConnectionLost(s)) Close();
          step = Step::kCheck;
        }
        break;

      case Step::kReceive:
        s = ReceiveFrame(replyType, reply, capacity, replyLength, param, NotifyCommand);
        if (s == TCP_OK && pendingHeader) {
          // A payload where the call takes none (no reply buffer): read
          // over whole, so that the next request's answer is not read from
          // this one's rest. The call fails; the connection stays.
          s = SkipPendingFrame(kSkippedReplyLimit, NotifyCommand);
          if (s == TCP_OK) return TCP_TOO_LARGE;
        }
        if (s != TCP_OK) {
          if (abortFlag == kAbortTransaction || s == TCP_TOO_LARGE) {
            Close();
            return s;
          }
          if (ConnectionLost(s)) Close();
          step = Step::kCheck;
          break;
        }
        // Only a command's answer can be interim: the other packet types
        // carry their answer in param, and 3 is a real answer there.
        if (type == kPacketCommand && *param == kInterimParam) break;
        if (notified) OnRetried(AsciiToText("DoCmd").c_str());
        return TCP_OK;

      case Step::kCheck:
        if (IsConnected()) {
          OnConfirmRetry(1);
          step = sent ? Step::kReceive : Step::kSend;
        } else {
          step = Step::kReconnect;
        }
        break;

      case Step::kReconnect: {
        // The application was asked about the failure that led here; the
        // pause comes after its answer, so a stop never waits for it.
        if (uint32_t ms = pause.Take()) platform::SleepMs(ms);
        OnConfirmRetry(0);
        const std::string host = GetAddressA();
        const int hostPort = port;
        Close();
        s = Connect(host.c_str(), hostPort);
        if (s == TCP_OK) {
          sent = false;
          step = Step::kSend;
          break;
        }
        int retry;
        NotifyCommand(this, s, AsciiToText("Open").c_str(), &retry);
        if (abortFlag == kAbortTransaction) {
          Close();
          return s;
        }
        step = Step::kCheck;
        break;
      }
    }
  }
}

uint8_t CTCPFunctionClient::NextSequence() {
  return __atomic_fetch_add(&sequence, static_cast<uint8_t>(1), __ATOMIC_SEQ_CST);
}

Status CTCPFunctionClient::Command(uint16_t code, const void* request, uint32_t length, void* reply,
                                   uint32_t capacity, uint32_t* replyLength) {
  uint8_t seq = NextSequence();
  // Command 3 with sequence 0 would have param exactly 3; a host that echoes
  // the param would answer with what reads as an interim reply, for ever.
  if (code == kInterimParam && seq == 0) seq = NextSequence();
  uint32_t param = static_cast<uint32_t>(code) | static_cast<uint32_t>(seq) << 16;
  uint16_t replyType = 0;
  Status s =
      Exchange(kPacketCommand, request, length, &replyType, reply, capacity, replyLength, &param);
  if (s != TCP_OK) return s;
  return (param & 0xFFFFu) == code ? TCP_OK : TCP_WRONG_REPLY;
}

}  // namespace td

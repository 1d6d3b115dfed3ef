#include "discovery/search.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "discovery/search_port.h"
#include "platform/event.h"
#include "platform/local_address.h"
#include "platform/socket.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/thread_annotations.h"

namespace td {

const tdchar kSearchBoxText[] = TD_TEXT("Auto searching Server IP at Lan...");
const tdchar kSearchBoxCaption[] = TD_TEXT("Auto Connection");

namespace {

// How long an attempt's listener waits for a first host: 1 s and 1000 µs.
constexpr int kConnectWaitMs = 1001;
// How long a connected host has to send its text.
constexpr int kAnswerWaitMs = 1001;
// The pause at the end of an attempt that found nothing.
constexpr uint32_t kAttemptPauseMs = 100;
// The answer collector's wait per wait factor step.
constexpr int kCollectUnitMs = 5000;
// How often the collector looks at the cancel flag while no host connects.
constexpr int kCollectorPollMs = 20;
// The listener's close waits this long for unsent data.
constexpr int kListenerLingerS = 3;
// The search datagram's buffer and the largest answer read.
constexpr int kDatagramSize = 128;
constexpr int kAnswerReadSize = 128;
constexpr int kAddressSize = 16;

// Guards the searching client's searchCancelled between the search, its
// question box and its answer collector; one search at a time per process.
platform::CriticalSection& SearchCancelLock() {
  static platform::CriticalSection lock;
  return lock;
}

// The record one attempt shares with its answer collector.
struct Collector {
  platform::SocketHandle listener = platform::kInvalidSocket;
  platform::EventHandle acceptEvent = nullptr;
  char foundAddress[kAddressSize] = {};
  char firstAnswer[kSearchAnswerSize] = {};
  const char* serialNumber = nullptr;
  int32_t answers = 0;
  // The searching client's searchCancelled.
  int32_t* cancelFlag PT_GUARDED_BY(SearchCancelLock()) = nullptr;
  // The attempt's end: set by the caller's thread when its wait runs out.
  platform::EventHandle stop = nullptr;
};

bool Cancelled(const Collector& c) {
  platform::Lock hold(SearchCancelLock());
  return *c.cancelFlag == 1;
}

// Waits for `event` or the collector's stop: true for the event.
bool WaitOrStop(platform::EventHandle event, platform::EventHandle stop, int ms) {
  const platform::EventHandle events[] = {event, stop};
  return platform::WaitForEvents(events, 2, ms) == 0;
}

// One host's text: read once, at most 128 bytes, within kAnswerWaitMs.
bool ReadAnswer(platform::SocketHandle c, platform::EventHandle stop, std::string* text) {
  platform::EventHandle ready = platform::CreateEvent(false, false);
  if (!ready) return false;
  bool ok = false;
  if (platform::EventSelect(c, ready, platform::kFdRead | platform::kFdClose) == 0 &&
      WaitOrStop(ready, stop, kAnswerWaitMs)) {
    char buffer[kAnswerReadSize + 1] = {};
    const int n = platform::Receive(c, buffer, kAnswerReadSize);
    if (n > 0) {
      *text = std::string(buffer, strnlen(buffer, static_cast<size_t>(n)));
      ok = true;
    }
  }
  platform::EventSelect(c, ready, 0);
  platform::CloseEvent(ready);
  return ok;
}

// Takes the pending connections one after another until one sends the
// serial number, the user cancels, or the caller stops the attempt.
uint32_t CollectAnswers(void* argument) {
  auto* c = static_cast<Collector*>(argument);
  for (;;) {
    uint32_t peer = 0;
    platform::SocketHandle s = platform::Accept(c->listener, &peer, nullptr);
    const bool stopped = platform::WaitForEvents(&c->stop, 1, 0) == 0;
    if (Cancelled(*c) || stopped) {
      if (s != platform::kInvalidSocket) platform::CloseSocket(s);
      return 0;
    }
    if (s == platform::kInvalidSocket) {
      WaitOrStop(c->acceptEvent, c->stop, kCollectorPollMs);
      continue;
    }
    std::string text;
    const bool got = ReadAnswer(s, c->stop, &text);
    platform::CloseSocket(s);
    if (!got) continue;
    if (c->firstAnswer[0] == '\0') {
      // A longer text than the field holds is kept cut, terminated.
      const size_t n = text.size() < kSearchAnswerSize - 1 ? text.size() : kSearchAnswerSize - 1;
      std::memcpy(c->firstAnswer, text.data(), n);
      c->firstAnswer[n] = '\0';
      c->answers = 1;
    } else {
      c->answers = 2;
    }
    if (text == c->serialNumber) {
      platform::FormatIPv4(peer, c->foundAddress);
      return 0;
    }
  }
}

void OnBoxAnswer(void* context, platform::BoxAnswer answer) {
  if (answer != platform::BoxAnswer::kCancel) return;
  platform::Lock hold(SearchCancelLock());
  static_cast<CTCPFunctionClient*>(context)->searchCancelled = 1;
}

// The sockets and events a search holds; whatever is still open goes when
// the search returns.
struct SearchHold {
  platform::SocketHandle udp = platform::kInvalidSocket;
  platform::SocketHandle listener = platform::kInvalidSocket;
  platform::EventHandle acceptEvent = nullptr;
  platform::EventHandle stop = nullptr;

  void CloseListener() {
    if (listener != platform::kInvalidSocket) platform::CloseSocket(listener);
    listener = platform::kInvalidSocket;
    if (acceptEvent) platform::CloseEvent(acceptEvent);
    acceptEvent = nullptr;
  }
  void CloseUdp() {
    if (udp != platform::kInvalidSocket) platform::CloseSocket(udp);
    udp = platform::kInvalidSocket;
  }
  ~SearchHold() {
    CloseListener();
    CloseUdp();
    if (stop) platform::CloseEvent(stop);
  }
};

// The attempt's listener, bound and listening; *port the port it took.
bool OpenListener(SearchHold& hold, uint16_t* port) {
  hold.listener = platform::CreateStreamSocket();
  if (hold.listener == platform::kInvalidSocket) return false;
  hold.acceptEvent = platform::CreateEvent(false, false);
  if (!hold.acceptEvent) return false;
  if (platform::EventSelect(hold.listener, hold.acceptEvent, platform::kFdAccept) != 0)
    return false;
  if (platform::SetLinger(hold.listener, kListenerLingerS) != 0) return false;
  if (!BindSearchListener(hold.listener, RandomSearchPort(), port)) return false;
  return platform::Listen(hold.listener, -1) == 0;
}

int WaitFactor(CTCPFunctionClient& client) {
  platform::Lock hold(client.searchLock);
  return client.searchWaitFactor;
}

}  // namespace

int SearchResult(Status status) {
  switch (status) {
    case TCP_OK:
      return 0;
    case TCP_SEARCH_MISMATCH:
      return -2;
    case TCP_SEARCH_AMBIGUOUS:
      return -3;
    case TCP_SEARCH_CANCELLED:
      return -4;
    case TCP_SEARCH_NOT_FOUND:
      return -5;
    case TCP_SEARCH_BAD_FACTOR:
      return -6;
    default:
      return -1;
  }
}

Status SearchLan(CTCPFunctionClient& client, char* serverAddress, const char* serialNumber,
                 char* answer, platform::QuestionBoxHandle* cancelBox) {
  if (!client.started || !serverAddress || !serialNumber || !answer) return TCP_NOT_STARTED;
  // The answer field takes the serial number when it is found.
  if (std::strlen(serialNumber) >= static_cast<size_t>(kSearchAnswerSize)) return TCP_NOT_STARTED;
  *cancelBox = platform::OpenQuestionBox(kSearchBoxText, kSearchBoxCaption, OnBoxAnswer, &client);
  SearchHold hold;
  hold.udp = platform::CreateDatagramSocket();
  if (hold.udp == platform::kInvalidSocket || platform::SetBroadcast(hold.udp, true) != 0)
    return TCP_NOT_STARTED;
  hold.stop = platform::CreateEvent(true, false);
  if (!hold.stop) return TCP_NOT_STARTED;

  for (int attempt = 1; attempt <= kSearchAttempts; ++attempt) {
    uint16_t port = 0;
    uint32_t local = 0;
    if (!OpenListener(hold, &port)) return TCP_NOT_STARTED;
    if (!platform::LocalIPv4Address(&local)) return TCP_NOT_STARTED;
    char datagram[kDatagramSize] = {};
    char dotted[kAddressSize];
    platform::FormatIPv4(local, dotted);
    const int length =
        std::snprintf(datagram, sizeof datagram, "%s:%u", dotted, static_cast<unsigned>(port)) + 1;
    const bool sent = hold.udp != platform::kInvalidSocket &&
                      platform::SendTo(hold.udp, datagram, length, kSearchBroadcastAddress,
                                       kDiscoveryPort) == length;
    if (sent) {
      {
        platform::Lock held(SearchCancelLock());
        if (client.searchCancelled == 1) {
          client.searchCancelled = 0;
          return TCP_SEARCH_CANCELLED;
        }
      }
      if (*cancelBox && platform::QuestionBoxAnswer(*cancelBox) == platform::BoxAnswer::kOk) {
        platform::CloseQuestionBox(*cancelBox);  // its thread has ended
        *cancelBox =
            platform::OpenQuestionBox(kSearchBoxText, kSearchBoxCaption, OnBoxAnswer, &client);
      }
      if (platform::WaitForEvents(&hold.acceptEvent, 1, kConnectWaitMs) == 0) {
        int factor = WaitFactor(client);
        if (factor > kMaxSearchWaitFactor) return TCP_SEARCH_BAD_FACTOR;
        if (factor < 0) factor = 0;  // a negative factor waits as 0 does
        Collector c;
        c.listener = hold.listener;
        c.acceptEvent = hold.acceptEvent;
        c.serialNumber = serialNumber;
        c.cancelFlag = &client.searchCancelled;
        c.stop = hold.stop;
        platform::ResetEvent(hold.stop);
        platform::ThreadHandle thread = platform::StartThread(CollectAnswers, &c, nullptr);
        if (!thread) return TCP_NOT_STARTED;
        const bool inTime = platform::WaitForThread(thread, (factor + 1) * kCollectUnitMs);
        if (!inTime) {
          // The collector is asked to end; its waits end at the stop at once.
          platform::SetEvent(hold.stop);
          platform::WaitForThread(thread, platform::kWaitInfinite);
        }
        platform::CloseThread(thread);
        if (inTime && c.foundAddress[0] != '\0') {
          std::memcpy(answer, serialNumber, std::strlen(serialNumber) + 1);
          std::memcpy(serverAddress, c.foundAddress, std::strlen(c.foundAddress) + 1);
          return TCP_OK;
        }
        if (!inTime) {
          hold.CloseListener();
          hold.CloseUdp();
          if (c.answers == 1) {
            std::memcpy(answer, c.firstAnswer, sizeof c.firstAnswer);
            return TCP_SEARCH_MISMATCH;
          }
          if (c.answers == 2) return TCP_SEARCH_AMBIGUOUS;
        }
      }
    }
    hold.CloseListener();
    platform::SleepMs(kAttemptPauseMs);
  }
  return TCP_SEARCH_NOT_FOUND;
}

}  // namespace td

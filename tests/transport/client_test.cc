#include "transport/client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace td {
namespace {

using test::Bytes;
using test::Clock;
using test::ElapsedMs;

// A controller host played by a script on a thread of its own; the script
// gets the listener and accepts as many connections as it needs.
class Host {
 public:
  explicit Host(std::function<void(test::Listener&)> script)
      : thread_([this, script] { script(listener_); }) {}
  ~Host() { thread_.join(); }
  uint16_t port() const { return listener_.port(); }

 private:
  test::Listener listener_;
  std::thread thread_;
};

// Answers every command with a reply carrying the request's param and payload,
// and records the params; ends when the client goes away.
void EchoAll(test::Listener& l, std::vector<uint32_t>* params) {
  platform::SocketHandle s = l.Accept();
  FrameHeader h;
  Bytes payload;
  while (test::ReadFrame(s, &h, &payload)) {
    if (params) params->push_back(h.param);
    test::SendAll(s, test::MakeFrame(h.type, h.param, payload));
  }
  test::CloseRaw(s);
}

// What the client's hooks saw.
struct Hooks {
  std::vector<std::pair<uint32_t, std::string>> retrying;
  std::vector<std::string> retried;
  std::vector<int32_t> confirms;
  int32_t answer = 0;  // stored in abortFlag on every failure
};
Hooks* gHooks = nullptr;

void OnRetryingHook(CTCPFunctionClient*, uint32_t status, const tdchar* text, int32_t* abortFlag) {
  gHooks->retrying.emplace_back(status, test::Narrow(text));
  *abortFlag = gHooks->answer;
}
void OnRetriedHook(CTCPFunctionClient*, const tdchar* text) {
  gHooks->retried.push_back(test::Narrow(text));
}
void OnConfirmHook(CTCPFunctionClient*, int32_t state) { gHooks->confirms.push_back(state); }

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHooks = &hooks;
    client.retryingHook = OnRetryingHook;
    client.retriedHook = OnRetriedHook;
    client.confirmRetryHook = OnConfirmHook;
  }
  void TearDown() override {
    client.Close();
    gHooks = nullptr;
  }
  Status Cmd(uint16_t code, const Bytes& request = {}) {
    reply.assign(64, 0);
    return client.Command(code, request.data(), static_cast<uint32_t>(request.size()), reply.data(),
                          static_cast<uint32_t>(reply.size()), &replyLength);
  }

  CTCPFunctionClient client;
  Hooks hooks;
  Bytes reply;
  uint32_t replyLength = 0;
};

TEST_F(ClientTest, LoopbackSpellingsConnectTo127001) {
  const char* hosts[] = {"localhost", "", nullptr, "127.0.0.1"};
  for (int timeout : {0, 1000}) {
    for (const char* host : hosts) {
      test::Listener listener;
      client.SetTimeout(timeout);
      EXPECT_EQ(client.Connect(host, listener.port()), TCP_OK) << (host ? host : "(null)");
      EXPECT_STREQ(client.GetAddressA(), "127.0.0.1");
      EXPECT_EQ(client.port, listener.port());
      EXPECT_TRUE(client.IsConnected());
      client.Close();
    }
  }
  test::Listener listener;
  EXPECT_EQ(client.ConnectW(test::Text("localhost").c_str(), listener.port()), TCP_OK);
  EXPECT_EQ(test::Narrow(client.GetAddressW()), "127.0.0.1");
}

TEST_F(ClientTest, TextsThatAreNotDottedAddressesAreRefusedWithoutLookup) {
  const char* hosts[] = {"no-such-host", "Localhost", "localhost.", "255.255.255.255", "1.2.3.4.5"};
  for (const char* host : hosts) {
    EXPECT_EQ(client.Connect(host, 5566), TCP_BAD_ADDRESS) << host;
    EXPECT_FALSE(client.IsConnected());
  }
  EXPECT_STREQ(client.GetAddressA(), "");  // stored only on success
}

TEST_F(ClientTest, RefusedConnectionIsReportedByBothForms) {
  uint16_t closedPort;
  {
    test::Listener listener;
    closedPort = listener.port();
  }
  for (int timeout : {0, 2000}) {
    client.SetTimeout(timeout);
    EXPECT_EQ(client.Connect("127.0.0.1", closedPort), TCP_REFUSED) << "timeout " << timeout;
    EXPECT_FALSE(client.IsConnected());
  }
}

// A listener whose accept queue is full never completes another handshake:
// the limited connect runs out of time, or is stopped.
class FullBacklog : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 16; ++i) {
      auto filler = std::make_unique<CTCPFunctionClient>();
      filler->SetTimeout(300);
      Status s = filler->Connect("127.0.0.1", listener.port());
      fillers.push_back(std::move(filler));
      if (s == TCP_WAIT_TIMEOUT) return;
      ASSERT_EQ(s, TCP_OK);
    }
    FAIL() << "the accept queue never filled";
  }
  test::Listener listener{1};
  std::vector<std::unique_ptr<CTCPFunctionClient>> fillers;
};

TEST_F(FullBacklog, LimitedConnectToASilentPeerTimesOut) {
  CTCPFunctionClient client;
  client.SetTimeout(500);
  auto start = Clock::now();
  EXPECT_EQ(client.Connect("127.0.0.1", listener.port()), TCP_WAIT_TIMEOUT);
  EXPECT_GE(ElapsedMs(start), 450);
  EXPECT_LT(ElapsedMs(start), 3000);
  EXPECT_FALSE(client.IsConnected());
}

// A stop ends a connect that waits for the peer, with or without a limit:
// a connect without limit must not block where the stop cannot reach it
// (closing a handle ends its reconnect this way).
TEST_F(FullBacklog, StopEndsAConnectWithOrWithoutLimit) {
  for (int timeoutMs : {5000, 0}) {
    SCOPED_TRACE(timeoutMs);
    CTCPFunctionClient client;
    client.SetTimeout(timeoutMs);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      client.SignalStop();
    });
    auto start = Clock::now();
    EXPECT_EQ(client.Connect("127.0.0.1", listener.port()), TCP_STOPPED);
    EXPECT_LT(ElapsedMs(start), 2000);
    stopper.join();
    EXPECT_FALSE(client.IsConnected());
  }
}

// A peer that accepts and resets at once, before the connect's wait looks:
// the connect itself was made and is reported as done (as Winsock does);
// the reset comes with the first send or receive.
TEST(ConnectEvent, AConnectionResetBeforeTheLookIsStillMade) {
  test::Listener listener;
  platform::SocketHandle s = platform::CreateStreamSocket();
  platform::EventHandle connected = platform::CreateEvent(true, false);
  ASSERT_EQ(platform::EventSelect(s, connected, platform::kFdConnect), 0);
  if (platform::Connect(s, platform::LoopbackAddress(), listener.port()) != 0) {
    ASSERT_EQ(CTCPFunction::LastSocketStatus(), TCP_WOULD_BLOCK);
  }
  test::CloseRaw(listener.Accept(), true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reset has arrived
  ASSERT_EQ(platform::WaitForEvents(&connected, 1, 2000), 0);
  platform::NetworkEvents ne;
  ASSERT_EQ(platform::EnumNetworkEvents(s, connected, &ne), 0);
  EXPECT_TRUE(ne.events & platform::kFdConnect);
  EXPECT_EQ(ne.errors[platform::kFdConnectBit], 0);
  platform::EventSelect(s, connected, 0);
  platform::CloseEvent(connected);
  platform::CloseSocket(s);
}

TEST_F(ClientTest, SequenceRunsFromZeroWrapsAfter255AndRestartsOnlyOnBlockingConnect) {
  std::vector<uint32_t> first, second;
  {
    Host host([&](test::Listener& l) { EchoAll(l, &first); });
    ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
    for (int i = 0; i < 257; ++i) ASSERT_EQ(Cmd(4, {static_cast<unsigned char>(i)}), TCP_OK) << i;
    client.Close();
  }
  ASSERT_EQ(first.size(), 257u);
  for (int i = 0; i < 257; ++i) EXPECT_EQ(first[i], 4u | static_cast<uint32_t>(i % 256) << 16) << i;
  EXPECT_EQ(replyLength, 1u);

  {
    Host host([&](test::Listener& l) {
      EchoAll(l, &second);
      EchoAll(l, &second);
    });
    client.SetTimeout(1000);  // the limited connect keeps the sequence
    ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
    ASSERT_EQ(Cmd(4), TCP_OK);
    client.SetTimeout(0);  // the blocking one restarts it
    ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
    ASSERT_EQ(Cmd(4), TCP_OK);
    client.Close();
  }
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0], 4u | 1u << 16);
  EXPECT_EQ(second[1], 4u);
}

// Against a host that echoes the param, command 3 with sequence 0 would be
// answered by param 3 — an interim reply for ever. It never goes out.
TEST_F(ClientTest, CommandThreeNeverCarriesSequenceZero) {
  std::vector<uint32_t> params;
  hooks.answer = 1;  // should a reply be taken for interim, end instead of hanging
  client.SetTimeout(1000);
  {
    Host host([&](test::Listener& l) { EchoAll(l, &params); });
    client.SetTimeout(0);
    ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
    client.SetTimeout(1000);
    EXPECT_EQ(Cmd(3), TCP_OK);
    EXPECT_EQ(Cmd(4), TCP_OK);
    client.sequence = 0;  // as after a wrap
    EXPECT_EQ(Cmd(3), TCP_OK);
    client.Close();
  }
  EXPECT_EQ(params, (std::vector<uint32_t>{3u | 1u << 16, 4u | 2u << 16, 3u | 1u << 16}));
  EXPECT_TRUE(hooks.retrying.empty());
}

TEST_F(ClientTest, TwoInterimFramesThenTheReply) {
  Host host([](test::Listener& l) {
    platform::SocketHandle s = l.Accept();
    FrameHeader h;
    Bytes payload;
    if (test::ReadFrame(s, &h, &payload)) {
      test::SendAll(s, test::MakeFrame(16, 3, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
      test::SendAll(s, test::MakeFrame(16, 3, {}));
      test::SendAll(s, test::MakeFrame(16, h.param, {'O', 'K'}));
    }
    test::ReceiveExact(s, 1);  // until the client closes
    test::CloseRaw(s);
  });
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  EXPECT_EQ(Cmd(7), TCP_OK);
  EXPECT_EQ(replyLength, 2u);
  EXPECT_EQ(reply[0], 'O');
  EXPECT_EQ(reply[1], 'K');
  EXPECT_TRUE(hooks.retried.empty());
  client.Close();
}

// File set-up, requests and queries answer in param; 3 is a real answer there.
TEST_F(ClientTest, ParamThreeAnswersARequestThatIsNotACommand) {
  Host host([](test::Listener& l) {
    platform::SocketHandle s = l.Accept();
    FrameHeader h;
    Bytes payload;
    if (test::ReadFrame(s, &h, &payload)) test::SendAll(s, test::MakeFrame(49, 3, {1}));
    test::ReceiveExact(s, 1);
    test::CloseRaw(s);
  });
  client.SetTimeout(1000);
  hooks.answer = 1;
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  uint16_t replyType = 0;
  uint32_t param = 0x12;
  unsigned char buf[8];
  EXPECT_EQ(client.Exchange(48, "req", 3, &replyType, buf, sizeof buf, &replyLength, &param),
            TCP_OK);
  EXPECT_EQ(param, 3u);
  EXPECT_EQ(replyType, 49);
  EXPECT_EQ(replyLength, 1u);
  client.Close();
}

TEST_F(ClientTest, ReplyForAnotherCommandIsRefusedAndTheNextCommandWorks) {
  std::vector<uint32_t> params;
  Host host([&](test::Listener& l) {
    platform::SocketHandle s = l.Accept();
    FrameHeader h;
    Bytes payload;
    bool first = true;
    while (test::ReadFrame(s, &h, &payload)) {
      params.push_back(h.param);
      test::SendAll(s, test::MakeFrame(16, first ? h.param + 1 : h.param, {}));
      first = false;
    }
    test::CloseRaw(s);
  });
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  EXPECT_EQ(Cmd(10), TCP_WRONG_REPLY);
  EXPECT_TRUE(client.IsConnected());
  EXPECT_EQ(Cmd(10), TCP_OK);
  client.Close();
}

TEST_F(ClientTest, ReplyLargerThanTheBufferEndsTheTransactionAndTheConnection) {
  Host host([](test::Listener& l) {
    platform::SocketHandle s = l.Accept();
    FrameHeader h;
    Bytes payload;
    if (test::ReadFrame(s, &h, &payload))
      test::SendAll(s, test::MakeFrame(16, h.param, Bytes(65, 1)));
    test::ReceiveExact(s, 1);
    test::CloseRaw(s);
  });
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  EXPECT_EQ(Cmd(5), TCP_TOO_LARGE);  // the buffer holds 64
  EXPECT_EQ(replyLength, 65u);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(Cmd(5), TCP_NOT_CONNECTED);
}

// An exchange that takes no payload (a file set-up), answered with one:
// the whole frame is read over and the exchange fails, and each later
// command gets its own answer, not the rest of that reply. A payload beyond
// what a command connection takes is not read; the connection closes.
TEST_F(ClientTest, AReplyWithAPayloadTheCallDoesNotTakeIsReadOverWhole) {
  struct Case {
    const char* what;
    uint32_t extra;
    bool stays;
  } cases[] = {
      {"8 bytes", 8, true},
      {"1 MiB", kSkippedReplyLimit, true},
      {"1 MiB and a byte", kSkippedReplyLimit + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host([&c](test::Listener& l) {
      platform::SocketHandle s = l.Accept();
      FrameHeader h;
      Bytes payload;
      if (!test::ReadFrame(s, &h, &payload)) return test::CloseRaw(s);
      if (c.stays) {
        test::SendAll(s, test::MakeFrame(33, 0x12340000u, Bytes(c.extra, 0xEE)));
      } else {
        // Only the header: a client that read on would wait for ever.
        Bytes header(kFrameHeaderSize);
        EncodeFrameHeader({c.extra, 33, 0, 0x12340000u}, header.data());
        test::SendAll(s, header);
      }
      // Then each command is answered with 1000 + its number.
      for (uint32_t n = 1; test::ReadFrame(s, &h, &payload); ++n) {
        Bytes answer(4);
        StoreLe32(1000 + n, answer.data());
        test::SendAll(s, test::MakeFrame(h.type, h.param, answer));
      }
      test::CloseRaw(s);
    });
    ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
    uint16_t type = 0;
    uint32_t length = 0, param = 0;
    EXPECT_EQ(client.Exchange(33, "p\0", 2, &type, nullptr, 0, &length, &param), TCP_TOO_LARGE);
    EXPECT_EQ(client.pendingHeader, nullptr);
    ASSERT_EQ(client.IsConnected(), c.stays);
    if (!c.stays) continue;
    for (uint32_t n = 1; n <= 10; ++n) {
      ASSERT_EQ(Cmd(7), TCP_OK) << "call " << n;
      ASSERT_EQ(replyLength, 4u);
      EXPECT_EQ(LoadLe32(reply.data()), 1000 + n) << "call " << n;
    }
    client.Close();
  }
}

// A stop that ends a reply half read closes the connection, so that the
// transaction that goes on (its application did not ask it to stop) does
// not take the rest of that reply for the next frame; it reconnects, sends
// again and gets the whole answer.
TEST_F(ClientTest, AStopInTheMiddleOfAReplyLeavesNoHalfFrameBehind) {
  std::atomic<int> connections{0};
  Host host([&connections](test::Listener& l) {
    for (int i = 0; i < 2; ++i) {
      platform::SocketHandle s = l.Accept();
      if (s == platform::kInvalidSocket) return;
      ++connections;
      FrameHeader h;
      Bytes payload;
      if (!test::ReadFrame(s, &h, &payload)) return test::CloseRaw(s);
      const Bytes frame = test::MakeFrame(16, h.param, Bytes(40, static_cast<uint8_t>(i + 1)));
      if (i == 0) {
        // Half of it; the rest only after the stop (a client that read on
        // here would take it for a frame of its own).
        test::SendAll(s, Bytes(frame.begin(), frame.begin() + 30));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        test::SendAll(s, Bytes(frame.begin() + 30, frame.end()));
        test::ReceiveExact(s, 1);
      } else {
        test::SendAll(s, frame);
        test::ReceiveExact(s, 1);
      }
      test::CloseRaw(s);
    }
  });
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.SignalStop();
  });
  EXPECT_EQ(Cmd(9), TCP_OK);
  stopper.join();
  EXPECT_EQ(connections.load(), 2);
  ASSERT_EQ(replyLength, 40u);
  EXPECT_EQ(reply[0], 2) << "the whole answer of the second connection";
  client.Close();
}

TEST_F(ClientTest, AbortAtTheFirstFailureClosesAndLaterCommandsFailAtOnce) {
  Host host([](test::Listener& l) {
    platform::SocketHandle s = l.Accept();
    FrameHeader h;
    Bytes payload;
    test::ReadFrame(s, &h, &payload);
    test::CloseRaw(s);  // no answer
  });
  hooks.answer = 1;
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  EXPECT_EQ(Cmd(8), TCP_PEER_CLOSED);
  ASSERT_EQ(hooks.retrying.size(), 1u);
  EXPECT_EQ(hooks.retrying[0].first, TCP_PEER_CLOSED);
  EXPECT_EQ(hooks.retrying[0].second, "DoCmd:RecvCmd:Recv PacketStart");
  EXPECT_FALSE(client.IsConnected());
  hooks.confirms.clear();
  auto start = Clock::now();
  EXPECT_EQ(Cmd(8), TCP_NOT_CONNECTED);
  EXPECT_LT(ElapsedMs(start), 100);
  EXPECT_EQ(hooks.confirms, (std::vector<int32_t>{0}));
  EXPECT_TRUE(hooks.retried.empty());
}

TEST_F(ClientTest, TransactionRecoveredByReconnectingCallsOnRetriedOnce) {
  std::vector<uint32_t> params;
  Host host([&](test::Listener& l) {
    platform::SocketHandle s = l.Accept();
    FrameHeader h;
    Bytes payload;
    if (test::ReadFrame(s, &h, &payload)) params.push_back(h.param);
    test::CloseRaw(s);  // drops the first attempt
    EchoAll(l, &params);
  });
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  EXPECT_EQ(Cmd(6, {1, 2}), TCP_OK);
  EXPECT_EQ(replyLength, 2u);
  EXPECT_EQ(hooks.retried, (std::vector<std::string>{"DoCmd"}));
  ASSERT_FALSE(hooks.retrying.empty());
  EXPECT_EQ(hooks.retrying[0].second, "DoCmd:RecvCmd:Recv PacketStart");
  EXPECT_EQ(Cmd(6), TCP_OK);  // a transaction without failures: no call
  EXPECT_EQ(hooks.retried.size(), 1u);
  client.Close();
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0], params[1]);  // the resent request keeps its param
}

// Without hooks a silent host keeps the transaction waiting, one receive
// time-out after another; the request is not sent again on a live connection.
TEST_F(ClientTest, SilentHostIsWaitedForWithoutResending) {
  client.retryingHook = nullptr;
  std::atomic<int> requests{0};
  Host host([&](test::Listener& l) {
    platform::SocketHandle s = l.Accept();
    FrameHeader h;
    Bytes payload;
    if (test::ReadFrame(s, &h, &payload)) {
      ++requests;
      std::this_thread::sleep_for(std::chrono::milliseconds(350));
      test::SendAll(s, test::MakeFrame(16, h.param, {}));
    }
    while (test::ReadFrame(s, &h, &payload)) ++requests;
    test::CloseRaw(s);
  });
  client.SetTimeout(100);
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  EXPECT_EQ(Cmd(9), TCP_OK);
  {
    platform::Lock transaction(client.transactionLock);
    EXPECT_TRUE(client.notified);
  }
  EXPECT_EQ(hooks.retried.size(), 1u);
  client.Close();
  EXPECT_EQ(requests.load(), 1);
}

TEST_F(ClientTest, ExchangeOnAClosedClientFailsAtOnce) {
  EXPECT_EQ(Cmd(1), TCP_NOT_CONNECTED);
  EXPECT_EQ(hooks.confirms, (std::vector<int32_t>{0}));
}

// A host that accepts every connection and closes it at once, as a host that
// is going away does; on request it serves the next connection: answers one
// command, then closes when the following one arrives. Records when each
// connection came.
class VanishingHost {
 public:
  VanishingHost() : thread_([this] { Run(); }) {}
  ~VanishingHost() {
    stop_ = true;
    platform::SocketHandle wake = platform::CreateStreamSocket();
    platform::Connect(wake, platform::LoopbackAddress(), port());
    thread_.join();
    platform::CloseSocket(wake);
  }
  uint16_t port() const { return listener_.port(); }
  void ServeNext() { serveNext_ = true; }
  // Connections that came at or after `since`.
  std::vector<long long> ConnectsSince(Clock::time_point since) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<long long> out;
    for (auto t : connects_)
      if (t >= since)
        out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - since).count());
    return out;
  }

 private:
  void Run() {
    while (!stop_) {
      platform::SocketHandle s = listener_.Accept();
      if (s == platform::kInvalidSocket) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        connects_.push_back(Clock::now());
      }
      FrameHeader h;
      Bytes payload;
      if (serveNext_.exchange(false) && test::ReadFrame(s, &h, &payload)) {
        test::SendAll(s, test::MakeFrame(h.type, h.param, {}));
        test::ReadFrame(s, &h, &payload);
      }
      test::CloseRaw(s);
    }
  }

  test::Listener listener_;
  std::atomic<bool> stop_{false}, serveNext_{false};
  std::mutex mutex_;
  std::vector<Clock::time_point> connects_;
  std::thread thread_;
};

// An application that waits for the host until a deadline, then stops;
// counts the failed reconnects it was told of.
struct Patience {
  Clock::time_point deadline;
  Clock::time_point stoppedAt;
  int failedOpens = 0;
  int failures = 0;
};
Patience* gPatience = nullptr;

void PatientRetrying(CTCPFunctionClient*, uint32_t, const tdchar* text, int32_t* abortFlag) {
  ++gPatience->failures;
  if (test::Narrow(text) == "DoCmd:Open") ++gPatience->failedOpens;
  if (Clock::now() >= gPatience->deadline) {
    gPatience->stoppedAt = Clock::now();
    *abortFlag = 1;
  }
}

// A client whose application waits for the host until patience.deadline.
class PatientClientTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    gPatience = &patience;
    client.retryingHook = PatientRetrying;
  }
  void TearDown() override {
    ClientTest::TearDown();
    gPatience = nullptr;
  }
  Patience patience;
};

// Attempts a transaction may make in this long while the host stays away:
// the pauses double from 5 ms to 1 s, about ten in two seconds, where a
// reconnect without pause makes thousands.
constexpr int kWaitForHostMs = 2000;
constexpr int kMostConnectsInTwoSeconds = 20;

// The host's port is closed (every connect is refused) or it accepts and
// closes: either way the transaction reconnects at a bounded rate, and the
// application's stop ends it without waiting for a pause.
TEST_F(PatientClientTest, HostThatIsGoneCostsABoundedNumberOfConnects) {
  for (bool portClosed : {true, false}) {
    SCOPED_TRACE(portClosed ? "port closed" : "accepts and closes");
    patience = Patience{};
    auto host = std::make_unique<VanishingHost>();
    ASSERT_EQ(client.Connect("127.0.0.1", host->port()), TCP_OK);
    auto start = Clock::now();
    if (portClosed) host.reset();  // the connection is closed with it
    patience.deadline = start + std::chrono::milliseconds(kWaitForHostMs);
    EXPECT_NE(Cmd(7), TCP_OK);
    auto returned = Clock::now();
    int connects =
        portClosed ? patience.failedOpens : static_cast<int>(host->ConnectsSince(start).size());
    EXPECT_LE(connects, kMostConnectsInTwoSeconds);
    EXPECT_GE(connects, 5);  // it kept trying
    EXPECT_GE(ElapsedMs(start), kWaitForHostMs);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - patience.stoppedAt)
                  .count(),
              100);
    client.Close();
  }
}

// A connection the host reset is gone although the socket is still held:
// the transaction reconnects and resends once instead of sending on it again
// and again.
TEST_F(PatientClientTest, ResetConnectionIsReconnectedNotSentOnAgain) {
  Host host([](test::Listener& l) {
    test::CloseRaw(l.Accept(), true);
    EchoAll(l, nullptr);
  });
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reset has arrived
  patience.deadline = Clock::now() + std::chrono::seconds(2);
  EXPECT_EQ(Cmd(7, {1}), TCP_OK);
  EXPECT_LE(patience.failures, 3);
}

// After the host came back and answered, the next outage starts again with
// an immediate attempt and short pauses.
TEST_F(PatientClientTest, PauseBetweenReconnectsStartsShortAgainOnceTheHostAnswered) {
  VanishingHost host;
  ASSERT_EQ(client.Connect("127.0.0.1", host.port()), TCP_OK);
  patience.deadline = Clock::now() + std::chrono::seconds(10);
  std::thread back([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    host.ServeNext();
  });
  auto first = Clock::now();
  EXPECT_EQ(Cmd(7), TCP_OK);  // once the pauses had grown long
  back.join();
  EXPECT_GE(ElapsedMs(first), 1200);
  EXPECT_LE(host.ConnectsSince(first).size(), 15u);

  // The host closes on this command: a fresh outage.
  auto second = Clock::now();
  patience.deadline = second + std::chrono::milliseconds(300);
  EXPECT_NE(Cmd(7), TCP_OK);
  std::vector<long long> again = host.ConnectsSince(second);
  ASSERT_GE(again.size(), 4u);  // 0, 5, 15, 35 ms: not one second apart
  EXPECT_LT(again[0], 100);     // the first attempt goes at once
  EXPECT_LT(again[3], 250);
}

}  // namespace
}  // namespace td

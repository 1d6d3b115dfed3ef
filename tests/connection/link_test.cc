// The connection object against the simulated host: connecting, hooks,
// serialised calls, the byte layouts on the wire, and hostile replies.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "connection/link.h"
#include "platform/socket.h"
#include "tests/connection/hosts.h"
#include "tools/tdhost/model.h"

namespace td {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

// The result points into `s`, so the string has to outlive the call that uses it.
const tdchar* T(const std::u16string& s) { return reinterpret_cast<const tdchar*>(s.c_str()); }

// Asks over the control line rather than the link under test; tests compare the number before and
// after a call to learn whether it reached the host.
long Requests(const char* host = "127.0.0.1") {
  return Field(HostOk(std::string("@") + host + " stats"), "requests");
}

class Link : public ::testing::Test {
 protected:
  // The hosts outlive a single test, so a fault left armed by one would otherwise strike the next
  // one's calls.
  void SetUp() override { ResetHosts(); }
};

TEST_F(Link, RefusedConnectFailsWithTheAlarmListenerRunning) {
  // Built directly because NewLink() hands out an object that is already connected, and here the
  // first connect has to fail.
  auto link = std::make_unique<CTCPClientLink>();
  EXPECT_EQ(link->Connect("127.0.0.9"), kE_FAIL);  // nobody listens there
  EXPECT_FALSE(link->IsConnected());
  EXPECT_TRUE(link->AlarmThreadRunning());
  EXPECT_TRUE(link->AlarmListening());
}

#if !defined(_WIN32)
// Where SO_REUSEADDR cannot take a port that another socket listens on.
TEST_F(Link, BusyAlarmPortLeavesNoListenerUntilTheNextConnect) {
  namespace p = platform;
  p::SocketHandle other = p::CreateStreamSocket();
  ASSERT_EQ(p::Bind(other, 0, kAlarmPort), 0);
  ASSERT_EQ(p::Listen(other, -1), 0);
  auto link = std::make_unique<CTCPClientLink>();
  // The port is held by `other`, so the listener cannot start. The rest shows that this costs only
  // the alarms, and that a later Connect() tries again once the port is free.
  EXPECT_FALSE(link->StartAlarmListener(kAlarmPort));  // "Listen to alarm port false"
  EXPECT_EQ(link->Connect("127.0.0.1"), kS_OK);  // the command connection does not depend on it
  EXPECT_EQ(link->AlarmThread(), nullptr);
  p::CloseSocket(other);
  EXPECT_EQ(link->Connect("127.0.0.1"), kS_OK);
  EXPECT_TRUE(link->AlarmThreadRunning());
  EXPECT_EQ(Field(HostOk("alarm 1 0 0"), "ack"), 0);
}
#endif

TEST_F(Link, SecondConnectReopensTheCommandConnectionOnly) {
  auto link = NewLink();
  platform::ThreadHandle thread = link->AlarmThread();
  int32_t v = 0;
  EXPECT_EQ(link->Cmd<1>(&v), 0);  // the host has counted the connection
  long before = Field(HostOk("stats"), "connections");
  EXPECT_EQ(link->Connect("127.0.0.1"), kS_OK);
  EXPECT_EQ(link->AlarmThread(), thread);
  EXPECT_TRUE(link->AlarmThreadRunning());
  // As above, a finished call ensures that the host has counted the new connection before the
  // numbers are compared. Exactly one more means that only the command connection was opened
  // again.
  EXPECT_EQ(link->Cmd<1>(&v), 0);
  EXPECT_EQ(Field(HostOk("stats"), "connections"), before + 1);
}

TEST_F(Link, AfterDisconnectACallFailsWithoutTraffic) {
  auto link = NewLink();
  int32_t v = 0;
  EXPECT_EQ(link->Cmd<1>(&v), 0);
  // The first call reports 1 for a connection it closed, the second 0 because none is left.
  EXPECT_EQ(link->Disconnect(), 1);
  EXPECT_EQ(link->Disconnect(), 0);
  long before = Requests();
  EXPECT_EQ(link->Cmd<1>(&v), kE_FAIL);
  EXPECT_EQ(link->Cmd<172>(&v, &v, &v, 0), -1);  // 172 reports a transport failure as -1
  EXPECT_EQ(Requests(), before);
}

// Empty on purpose: the test below compares the addresses of these hooks and does not depend on
// their being called.
void AppRetrying(CTCPFunctionClient*, uint32_t, const tdchar*, int32_t*) {}
void AppRetried(CTCPFunctionClient*, const tdchar*) {}
void AppConfirm(CTCPFunctionClient*, int32_t) {}

TEST_F(Link, DisconnectThenArmHooksKeepsOnlyTheRetryingPath) {
  auto link = std::make_unique<CTCPClientLink>();
  link->SetRetryingHook(&AppRetrying);
  link->SetRetriedHook(&AppRetried);
  link->SetConfirmRetryHook(&AppConfirm);
  // Takes all three hooks off the client. ArmHooks() then installs the link's own retrying
  // function there, while the application's hook is still held by the link; the other two stay
  // null.
  link->Disconnect();
  EXPECT_EQ(link->CommandClient().retryingHook.load(), nullptr);
  EXPECT_EQ(link->CommandClient().retriedHook.load(), nullptr);
  EXPECT_EQ(link->CommandClient().confirmRetryHook.load(), nullptr);
  link->ArmHooks();
  EXPECT_EQ(link->CommandClient().retryingHook.load(), &CTCPClientLink::LinkRetrying);
  EXPECT_EQ(link->AppRetryingHook(), &AppRetrying);
  EXPECT_EQ(link->CommandClient().retriedHook.load(), nullptr);
  EXPECT_EQ(link->CommandClient().confirmRetryHook.load(), nullptr);
  EXPECT_EQ(link->CommandClient().context, link.get());
}

// Arming the hooks writes the client's context, which the notifications of
// a call in progress read: it waits until the call on another thread is
// over (here a reply the host holds back for 300 ms).
TEST_F(Link, ArmHooksWaitsForTheCallInProgress) {
  auto link = NewLink();
  HostOk("fault 1 delay 300 once");
  const long before = Requests();
  std::thread call([&] {
    int32_t v = 0;
    EXPECT_EQ(link->Cmd<1>(&v), 0);
  });
  // Polls for at least two seconds until the host has counted the request, so that ArmHooks()
  // starts while the reply is still held back. Starting earlier could find no call in progress and
  // prove nothing.
  for (int i = 0; i < 2000 && Requests() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(Requests(), before + 1) << "the request reached the host";
  const auto start = Clock::now();
  link->ArmHooks();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  call.join();
  // Half of the 300 ms delay, which leaves slack for the time that passes between the request's
  // arrival and `start`.
  EXPECT_GE(waited.count(), 150) << "ArmHooks ran beside the call";
}

// Each thread writes and reads items of its own with texts in between; an
// interleaved request or reply would give the host a malformed request or a
// thread another's value.
TEST_F(Link, TwoThreadsNeverInterleave) {
  auto link = NewLink();
  std::atomic<int> wrong{0};
  auto worker = [&](int key) {
    // Lengths 201 and 202 with different letters, so the two threads' requests differ in size as
    // well as content.
    std::u16string text(200 + key, static_cast<char16_t>(u'a' + key));
    for (int i = 0; i < 150; ++i) {
      int32_t v = -1;
      // The last digit names the thread: key 1 writes 1, 11, 21 and key 2 writes 2, 12, 22, so no
      // value of one can pass for the other's. Failures are counted in an atomic because both
      // threads add to it.
      if (link->Cmd<3>(key, i * 10 + key) != 0) ++wrong;
      if (link->Cmd<31>(T(text)) != 0) ++wrong;
      if (link->Cmd<4>(key, &v) != 0 || v != i * 10 + key) ++wrong;
    }
  };
  std::thread a(worker, 1), b(worker, 2);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(Field(HostOk("stats"), "bad"), 0);
}

// Requests as they arrive at the host, byte for byte, written by hand.
TEST_F(Link, RequestsOnTheWire) {
  auto link = NewLink();
  static const std::u16string empty, two = u"ab", three = u"xyz", a = u"A", b = u"B";
  int32_t v = 0;
  uint64_t free = 0;
  // The results of these calls are not looked at, only the bytes the host recorded. The second
  // word is the request's whole length: 4 + 4 + 2 for the terminator + 4 zero bytes = 14 (0e), and
  // two characters more make 18 (12).
  link->Cmd<31>(T(empty));
  EXPECT_EQ(HostOk("last 31"),
            "ok 1f0000000e0000000000"
            "00000000");
  link->Cmd<31>(T(two));
  EXPECT_EQ(HostOk("last 31"),
            "ok 1f000000120000006100620000000000"
            "0000");
  link->Cmd<57>(0, 5, T(three));
  EXPECT_EQ(HostOk("last 57"), "ok 390000001c0000000000000005000000780079007a00000000000000");
  // Each path fills a fixed field of 256 bytes: 4 hex digits for its one character and 508 zeros
  // make 512 digits. No length word follows the code.
  link->Cmd<92>(T(a), T(b));
  EXPECT_EQ(HostOk("last 92"),
            "ok 5c000000"
            "4100" +
                std::string(508, '0') + "4200" + std::string(508, '0'));
  link->Cmd<179>(1, 2, 3);
  EXPECT_EQ(HostOk("last 179"), "ok b3000000160000000100000002000000030000000000");
  link->Cmd<4>(9, &v);
  EXPECT_EQ(HostOk("last 4"), "ok 040000000900000000000000");
  uint8_t byte = 0;
  link->Cmd<18>(9, &byte);
  EXPECT_EQ(HostOk("last 18"), "ok 120000000900000000000000");
  link->Cmd<181>(&free);
  EXPECT_EQ(HostOk("last 181"), "ok b5000000000000000000000000000000");
  // SetUp() cleared the log, so its first entry is the empty text sent above, 14 bytes long. The
  // comparison stops before the connection number.
  EXPECT_EQ(HostOk("log get").substr(0, 11), "ok 31:0:14:");  // code:sequence:length:connection
}

TEST_F(Link, RepliesWithRulesOfTheirOwn) {
  auto link = NewLink();
  int32_t v = -1;
  // The value stands in front of the result here. Read the other way round, the call would return
  // 5 and store 0.
  HostOk("fault 103 reply 0500000000000000 once");
  EXPECT_EQ(link->Cmd<103>(&v), 0);
  EXPECT_EQ(v, 5);

  static const std::u16string name = u"n";
  // Longer than either capacity used below, so that a write past the capacity changes a '#'.
  tdchar text[6];
  std::fill(text, text + 6, tdchar('#'));
  HostOk(
      "fault 178 reply 0000000068006500"
      "6c006c006f000000 once");  // "hello"
  // Capacity 4 counts the terminator: "hel" and a zero are stored. Command 101 below fills its 3
  // characters with "hel" and adds no terminator.
  EXPECT_EQ(link->Cmd<178>(T(name), text, 4), 0);
  EXPECT_EQ(text[2], 'l');
  EXPECT_EQ(text[3], 0);
  EXPECT_EQ(text[4], '#');

  std::fill(text, text + 6, tdchar('#'));
  HostOk(
      "fault 101 reply 0000000068006500"
      "6c006c006f000000 once");
  EXPECT_EQ(link->Cmd<101>(T(name), text, 3), 0);
  EXPECT_EQ(text[2], 'l');
  EXPECT_EQ(text[3], '#');

  // 170 receives the result alone: an 8-byte reply is too large.
  HostOk("fault 170 reply 0000000000000000 once");
  // This refusal also closes the connection, so the case has to stay last in the test.
  EXPECT_EQ(link->Cmd<170>(1), kE_FAIL);
  EXPECT_FALSE(link->IsConnected());
}

TEST_F(Link, HostileRepliesAreSurvived) {
  // The short wait limit keeps the silent host below well inside the three seconds allowed per
  // fault.
  auto link = NewLink("127.0.0.1", 500);
  // Two records more than the capacity of 10 passed below, so an overrun would hit a -1 instead of
  // foreign memory.
  std::vector<int32_t> records(12, -1);
  int32_t count = -1;

  HostOk("fault 5 count 10000 once");
  EXPECT_EQ(link->Cmd<5>(1, records.data(), 10, &count), 0);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(records[10], -1);

  HostOk("fault 5 truncate 9 once");  // result, count, one byte of a record
  // 4 bytes of result, 4 of count and 1 of a 4-byte record: no record arrived whole, so the count
  // stored is 0 whatever the host claimed.
  EXPECT_EQ(link->Cmd<5>(1, records.data(), 10, &count), 0);
  EXPECT_EQ(count, 0);

  HostOk("fault 5 interim 2 once");
  EXPECT_EQ(link->Cmd<5>(1, records.data(), 10, &count), 0);
  EXPECT_EQ(count, 3);

  HostOk("fault 1 wrong-code once");
  int32_t v = 0;
  EXPECT_EQ(link->Cmd<1>(&v), kE_FAIL);
  EXPECT_TRUE(link->IsConnected());  // the reply was consumed whole
  EXPECT_EQ(link->Cmd<1>(&v), 0);

  for (const char* fault : {"oversize", "crc", "cut", "silence", "close", "reset"}) {
    SCOPED_TRACE(fault);
    HostOk(std::string("fault 1 ") + fault + " once");
    // Set again in each round, because the good call at the end of the previous one overwrote it.
    // A failed call must leave it at 7.
    v = 7;
    auto start = Clock::now();
    EXPECT_EQ(link->Cmd<1>(&v), kE_FAIL);
    EXPECT_EQ(v, 7);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    // Connects anew after each fault, and the call that follows shows that nothing of the broken
    // exchange is left in the way.
    EXPECT_EQ(link->Connect("127.0.0.1"), kS_OK);
    EXPECT_EQ(link->Cmd<1>(&v), 0);
  }
}

TEST_F(Link, TooLargeRequestIsRefusedBeforeAnythingIsSent) {
  auto link = NewLink();
  // 2 * 600000 + 14 = 1200014 bytes, more than the 1 MiB (1048576 bytes) a request may take.
  std::u16string huge(600000, u'x');
  long before = Requests();
  EXPECT_EQ(link->Cmd<31>(T(huge)), kE_INVALIDARG);
  std::vector<int32_t> numbers(4);
  // A negative count is refused the same way, before it can be used as a size.
  EXPECT_EQ(link->Cmd<63>(1, numbers.data(), -1), kE_INVALIDARG);
  EXPECT_EQ(Requests(), before);
  // Unlike an oversized reply, a refused request leaves the connection open, since no byte of it
  // went out.
  EXPECT_TRUE(link->IsConnected());
}

TEST_F(Link, DestructionEndsTheAlarmThreadPromptly) {
  auto idle = NewLink();
  auto start = Clock::now();
  idle.reset();  // blocked in accept
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));

  auto serving = NewLink();
  // Gives the alarm thread a connection to serve before the object goes away; this case is allowed
  // the longer limit.
  HostOk("alarm 1 0 0");
  start = Clock::now();
  serving.reset();  // serving a connection
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3100));
}

}  // namespace
}  // namespace td

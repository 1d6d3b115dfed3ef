// Remote initialisation and its end, the remote info, the probe and the
// application's retry functions, against the simulated hosts.
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/socket.h"
#include "remote_fixture.h"
#include "transport/endpoint.h"

namespace td::test {
namespace {

using ReadItemFn = TDRESULT TDAPI_CALL(int32_t, int32_t*);  // ordinal 10: command 4
using CreateObjectFn = TDRESULT TDAPI_CALL();               // ordinal 73

// Adds a read through ordinal 10, whose command 4 shows whether calls reach the host, and a check
// that remote mode is off. The tests watch the library's state from outside: GetRemoteInfo tells
// the mode, IsRemoteConnected the connection, and ReleaseLibrary the count, which it returns after
// lowering it. That last call changes the count, so it comes at the end of a test.
class RemoteLifecycle : public RemoteTest {
 protected:
  TDRESULT ReadItem(int32_t item, int32_t* value) { return Export<ReadItemFn>(10)(item, value); }
  void ExpectNotRemote() {
    // The -1 makes sure that the 0 was written by the call. Null pointers for address and length
    // are accepted.
    int32_t isRemote = -1;
    EXPECT_EQ(api_->GetRemoteInfo(&isRemote, nullptr, 0, nullptr), TD_S_OK);
    EXPECT_EQ(isRemote, 0);
  }
};

TEST_F(RemoteLifecycle, WithoutTimeLimitConnectsAndCallsReachTheHost) {
  // A time limit of 0 means none.
  ASSERT_NO_FATAL_FAILURE(GoRemote(kHost1, 0));
  EXPECT_EQ(api_->IsRemoteConnected(), 1);
  int32_t value = 0;
  EXPECT_EQ(ReadItem(3219, &value), TD_S_OK);
  EXPECT_EQ(Codes(kHost1), std::vector<int>{4});
  EXPECT_EQ(Word(LastRequest(kHost1, 4), 4), 3219);
  // One successful initialisation raised the count to 1, and this release brings it to 0.
  EXPECT_EQ(api_->ReleaseLibrary(), 0);
}

TEST_F(RemoteLifecycle, SilentPeerMakesTheConnectGiveUpAfterItsTimeout) {
  SilentPeer silent;
  EXPECT_TRUE(silent.ok());
  const auto start = Clock::now();
  // Unlike OpenLink, whose first connect ends after about 100 ms, this call waits for the caller's
  // limit, so the bounds below lie around 2000 ms.
  EXPECT_EQ(api_->InitRemote(Text(kSilentHost).c_str(), 2000), TD_E_FAIL);
  const long ms = ElapsedMs(start);
  EXPECT_GE(ms, 1800);
  EXPECT_LT(ms, 6000);
  ExpectNotRemote();
  int32_t value = 0;
  EXPECT_EQ(ReadItem(1, &value), TD_E_FAIL);
  EXPECT_EQ(api_->ReleaseLibrary(), -1) << "the failed call took back its increment";
}

TEST_F(RemoteLifecycle, RefusedWhileRemoteLeavesTheLibraryUninitialised) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  // A failed call does not fall back to the host connected before: the mode is no longer remote
  // and reads fail without traffic.
  EXPECT_EQ(api_->InitRemote(Text(kClosedHost).c_str(), 1000), TD_E_FAIL);
  ExpectNotRemote();
  ClearLog(kHost1);
  int32_t value = 0;
  EXPECT_EQ(ReadItem(1, &value), TD_E_FAIL);
  EXPECT_TRUE(Codes(kHost1).empty()) << "an uninitialised library sends nothing";
  EXPECT_EQ(api_->ReleaseLibrary(), 0) << "initCount as before the failed call";
}

TEST_F(RemoteLifecycle, TwiceToOneHostCountsTwoAndReopensTheConnection) {
  const long before = Connections(kHost1);
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  // Two connections were made in all but only one is open, so the second initialisation closed the
  // first one's connection.
  EXPECT_EQ(Settled(before + 2, &Connections, kHost1), before + 2);
  EXPECT_EQ(Settled(1, &OpenConnections, kHost1), 1);
  EXPECT_EQ(api_->IsRemoteConnected(), 1);
  // Both calls counted, so the release goes from 2 to 1.
  EXPECT_EQ(api_->ReleaseLibrary(), 1);
}

TEST_F(RemoteLifecycle, InitLocalAfterRemoteCountsButStaysRemote) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  EXPECT_EQ(api_->InitLocal(), TD_S_OK);
  int32_t isRemote = 0;
  EXPECT_EQ(api_->GetRemoteInfo(&isRemote, nullptr, 0, nullptr), TD_S_OK);
  EXPECT_EQ(isRemote, 1);
  // While the library is remote, InitLocal raises the count but creates no controller.
  EXPECT_EQ(controller_->controllersCreated, 0);
  EXPECT_EQ(api_->ReleaseLibrary(), 1);
}

TEST_F(RemoteLifecycle, RemoteInfoReportsTheAddressCutToCapacity) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  int32_t isRemote = 0, length = 0;
  EXPECT_EQ(api_->GetRemoteInfo(&isRemote, nullptr, 0, &length), TD_S_OK);
  EXPECT_EQ(isRemote, 1);
  EXPECT_EQ(length, 10) << "\"127.0.0.1\" and its terminator";

  TDCHAR buffer[16];
  // The filler makes a write behind the given capacity visible.
  std::fill(std::begin(buffer), std::end(buffer), static_cast<TDCHAR>(0x55));
  EXPECT_EQ(api_->GetRemoteInfo(&isRemote, buffer, 4, &length), TD_S_OK);
  EXPECT_EQ(length, 4);
  // When the address is cut, the buffer has no terminator, so a caller must go by the returned
  // length: 4 here, for the characters "127.".
  EXPECT_EQ(std::basic_string<TDCHAR>(buffer, 4), Text("127."));
  EXPECT_EQ(buffer[4], 0x55) << "no terminator, nothing beyond the capacity";

  EXPECT_EQ(api_->GetRemoteInfo(&isRemote, buffer, 16, &length), TD_S_OK);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(Ascii(buffer), "127.0.0.1");

  // A value other than 0, so that the 0 below must come from the call.
  length = 7;
  EXPECT_EQ(api_->GetRemoteInfo(&isRemote, buffer, -3, &length), TD_S_OK);
  EXPECT_EQ(length, 0) << "a negative capacity counts as 0";
}

TEST_F(RemoteLifecycle, RemoteInfoInLocalLeavesBufferAndLengthAlone) {
  ASSERT_EQ(api_->InitLocal(), TD_S_OK);
  // The odd starting values show what is written in local mode: isRemote changes from 5 to 0,
  // while length and buffer keep theirs.
  int32_t isRemote = 5, length = 77;
  TDCHAR buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(api_->GetRemoteInfo(&isRemote, buffer, 4, &length), TD_S_OK);
  EXPECT_EQ(isRemote, 0);
  EXPECT_EQ(length, 77);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(api_->IsRemoteConnected(), 0);
}

TEST_F(RemoteLifecycle, UninitRemoteReleasesEveryMirroredObjectThenCloses) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  auto create = Export<CreateObjectFn>(73);
  // The scripted replies make the host hand out 2 and then 5. The gap between them means that the
  // release has to go by the indexes in use and not by a count of objects.
  HostOk("fault 73 reply 02000000 once");
  EXPECT_EQ(create(), 2);
  HostOk("fault 73 reply 05000000 once");
  EXPECT_EQ(create(), 5);
  // Drops the two create commands, so that only the releases are compared.
  ClearLog(kHost1);
  EXPECT_EQ(api_->UninitRemote(), 1);
  EXPECT_EQ(Codes(kHost1), (std::vector<int>{74, 74}));
  EXPECT_EQ(Word(LastRequest(kHost1, 74), 4), 5) << "index 2's id first, index 5's last";
  EXPECT_EQ(Settled(0, &OpenConnections, kHost1), 0);
  EXPECT_EQ(api_->IsRemoteConnected(), 0);

  // The mirror is empty now: a second release sends nothing.
  ClearLog(kHost1);
  EXPECT_EQ(api_->UninitRemote(), 0) << "no connection was open";
  EXPECT_TRUE(Codes(kHost1).empty());
}

TEST_F(RemoteLifecycle, UninitRemoteReturnsTheLibraryToLocal) {
  ASSERT_EQ(api_->InitLocal(), TD_S_OK);
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  EXPECT_EQ(api_->UninitRemote(), 1);
  // Local again, with the controller created before.
  int32_t value = 0;
  // The scripted 42 differs from the simulator's default answer, so the value shows that the read
  // went to the local controller.
  ScriptIntWrite(kReadItemSlot, 1, 42);
  EXPECT_EQ(ReadItem(1, &value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(Codes(kHost1).empty());
}

TEST_F(RemoteLifecycle, UninitRemoteOnAFreshLibraryOnlyLowersTheCount) {
  EXPECT_EQ(api_->UninitRemote(), 0);
  // The count is not held at 0: UninitRemote lowers it to -1 and this release to -2.
  EXPECT_EQ(api_->ReleaseLibrary(), -2);
}

// A peer that answers one probe with a frame of another type and a param.
class OtherTypePeer {
 public:
  // The socket is listening before the thread starts, so a probe made right after construction
  // finds the port open. The thread serves exactly one connection.
  explicit OtherTypePeer(const char* address) {
    namespace p = platform;
    p::SocketStartup();
    uint32_t a = 0;
    p::ParseIPv4(address, &a);
    listener_ = p::CreateStreamSocket();
    // Lets the port be bound again while connections of an earlier run are still winding down.
    p::SetReuseAddress(listener_, true);
    EXPECT_EQ(p::Bind(listener_, a, 5566), 0);
    EXPECT_EQ(p::Listen(listener_, 1), 0);
    thread_ = std::thread([this] {
      p::SocketHandle s = p::Accept(listener_, nullptr, nullptr);
      if (s == p::kInvalidSocket) return;
      CTCPFunction ep;
      ep.SetTimeout(3000);
      if (ep.Attach(s) != TCP_OK) return;
      uint16_t type = 0;
      uint32_t length = 0, param = 0;
      uint8_t payload[16];
      // The type is stored only when a whole frame arrived; otherwise requestType stays at -1.
      if (ep.ReceiveFrame(&type, payload, sizeof payload, &length, &param, nullptr) == TCP_OK)
        requestType = type;
      // Type 2 is not the type 1 that a successful probe expects, and 0x1234 is the param that the
      // test looks for.
      ep.SendFrame(2, nullptr, 0, 0x1234, nullptr);
      uint8_t rest[4];
      uint32_t n = 0;
      ep.WaitReceive(rest, sizeof rest, &n);  // until the library closes
    });
  }
  // Joins before closing the listener, because the thread uses it in Accept. The join ends only
  // after a connection has come in, so each test with this peer must make its probe.
  ~OtherTypePeer() {
    thread_.join();
    platform::CloseSocket(listener_);
  }
  // Written by the peer's thread and read by the test, hence atomic.
  std::atomic<int> requestType{-1};

 private:
  platform::SocketHandle listener_;
  std::thread thread_;
};

TEST_F(RemoteLifecycle, ProbeOfAHostAnsweringType1LeavesTheLibraryAlone) {
  // Both outputs start with values other than 0, so the zeros below must have been written by the
  // probe.
  uint32_t param = 77;
  uint16_t status = 99;
  const long before = Connections(kHost1);
  EXPECT_EQ(api_->ProbeHost(Text(kHost1).c_str(), 2000, &param, &status), TD_S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(param, 0u);
  EXPECT_EQ(Settled(before + 1, &Connections, kHost1), before + 1);
  EXPECT_TRUE(Codes(kHost1).empty()) << "a probe is no command";
  ExpectNotRemote();
  EXPECT_EQ(api_->IsRemoteConnected(), 0);
  EXPECT_EQ(api_->ReleaseLibrary(), -1) << "initCount untouched";
  // A null param pointer is allowed.
  EXPECT_EQ(api_->ProbeHost(Text(kHost1).c_str(), 2000, nullptr, &status), TD_S_OK);
}

TEST_F(RemoteLifecycle, ProbeWhileRemoteLeavesGlobalLinkConnected) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  uint16_t status = 1;
  // The probe goes to another host than the open connection, so the address reported below would
  // show it if the probe had taken that connection over.
  EXPECT_EQ(api_->ProbeHost(Text(kHost2).c_str(), 2000, nullptr, &status), TD_S_OK);
  EXPECT_EQ(api_->IsRemoteConnected(), 1);
  int32_t length = 0;
  int32_t isRemote = 0;
  api_->GetRemoteInfo(&isRemote, nullptr, 0, &length);
  EXPECT_EQ(length, 10) << "still 127.0.0.1";
}

TEST_F(RemoteLifecycle, ProbeOfAnotherAnswerTypeFailsWith0x8000AndHandsOnTheParam) {
  OtherTypePeer peer("127.0.0.6");
  uint32_t param = 0;
  uint16_t status = 0;
  EXPECT_EQ(api_->ProbeHost(Text("127.0.0.6").c_str(), 2000, &param, &status), TD_E_FAIL);
  EXPECT_EQ(status, 0x8000);
  // The param is handed on although the probe fails, so a caller cannot take a filled param as a
  // sign of success.
  EXPECT_EQ(param, 0x1234u);
  EXPECT_EQ(peer.requestType.load(), 1) << "the probe is a frame of type 1";
}

TEST_F(RemoteLifecycle, ProbeOfAClosedPortReportsTheTransportStatus) {
  uint16_t status = 0;
  EXPECT_EQ(api_->ProbeHost(Text(kClosedHost).c_str(), 1000, nullptr, &status), TD_E_FAIL);
  EXPECT_TRUE(status == 0x300 || status == 0xB000) << std::hex << status;
  EXPECT_EQ(api_->ProbeHost(Text("not an address").c_str(), 1000, nullptr, &status), TD_E_FAIL);
  EXPECT_EQ(status, 0x10);
}

// The application's retry functions, counting what they hear.
std::atomic<int> retrying{0}, retried{0}, confirmed{0};
std::atomic<int> throwOnRetrying{0};
void TDAPI_CALL CountRetrying(void* client, uint32_t status, const TDCHAR* text,
                              int32_t* abortFlag) {
  ++retrying;
  if (throwOnRetrying.load()) throw 5;
}
void TDAPI_CALL CountRetried(void* client, const TDCHAR* text) {
  if (Ascii(text) == "DoCmd") ++retried;
}
void TDAPI_CALL CountConfirmed(void* client, int32_t state) { ++confirmed; }

class RetryFunctions : public RemoteLifecycle {
 protected:
  void SetUp() override {
    RemoteLifecycle::SetUp();
    // These counters are shared by all tests of the fixture and have to start at 0 in each.
    retrying = retried = confirmed = throwOnRetrying = 0;
  }
};

TEST_F(RetryFunctions, AFailedReceiveIsReportedAndTheTransactionGoesOn) {
  ASSERT_NO_FATAL_FAILURE(GoRemote(kHost1, 300));
  EXPECT_EQ(api_->SetRetryingCallback(&CountRetrying), TD_S_OK);
  EXPECT_EQ(api_->SetRetriedCallback(&CountRetried), TD_S_OK);
  EXPECT_EQ(api_->SetConfirmRetryCallback(&CountConfirmed), TD_S_OK);
  // The answer comes after 600 ms while the limit is 300 ms, so at least one receive fails before
  // the transaction succeeds.
  HostOk("fault 4 delay 600 once");
  int32_t value = 0;
  EXPECT_EQ(ReadItem(1, &value), TD_S_OK);
  // How many receives fail within the delay depends on timing, so only a minimum is checked. The
  // success after them is reported once per transaction, which allows an exact number.
  EXPECT_GE(retrying.load(), 1);
  EXPECT_EQ(retried.load(), 1);
  EXPECT_GE(confirmed.load(), 1);

  // Without a function, failures are no longer reported; nothing else changes.
  EXPECT_EQ(api_->SetRetryingCallback(nullptr), TD_S_OK);
  const int before = retrying.load();
  HostOk("fault 4 delay 600 once");
  EXPECT_EQ(ReadItem(1, &value), TD_S_OK);
  EXPECT_EQ(retrying.load(), before);
  // Only the retrying function was removed; the retried one stays installed and hears the second
  // transaction.
  EXPECT_EQ(retried.load(), 2);
}

TEST_F(RetryFunctions, AfterUninitRemoteOnlyTCPRetryingIsHeardAgain) {
  ASSERT_NO_FATAL_FAILURE(GoRemote(kHost1, 300));
  api_->SetRetryingCallback(&CountRetrying);
  api_->SetRetriedCallback(&CountRetried);
  api_->UninitRemote();
  ASSERT_NO_FATAL_FAILURE(GoRemote(kHost1, 300));
  // Nothing was installed after the second GoRemote, so whatever is heard now was kept across
  // UninitRemote: the retrying function was, the retried one was not.
  HostOk("fault 4 delay 600 once");
  int32_t value = 0;
  EXPECT_EQ(ReadItem(1, &value), TD_S_OK);
  EXPECT_GE(retrying.load(), 1);
  EXPECT_EQ(retried.load(), 0) << "412 must be called again after a disconnect";
}

// Linux only: a C++ exception of a Windows program built with a static
// runtime cannot unwind through the frames of a DLL with a runtime of its
// own (each module has its own unwinder); here the runtime is shared.
#if !defined(_WIN32)
TEST_F(RetryFunctions, AThrowingTCPRetryingShowsTheMessageAndRetryingGoesOn) {
  ASSERT_NO_FATAL_FAILURE(GoRemote(kHost1, 300));
  api_->SetRetryingCallback(&CountRetrying);
  api_->SetRetriedCallback(&CountRetried);
  throwOnRetrying = 1;
  HostOk("fault 4 delay 600 once");
  int32_t value = 0;
  ::testing::internal::CaptureStderr();
  // Only this call runs while stderr is captured, so the messages counted below come from its
  // notifications.
  const TDRESULT r = ReadItem(1, &value);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, TD_S_OK);
  EXPECT_EQ(retried.load(), 1) << "the transaction carried on after the exception";
  size_t messages = 0;
  // Each search starts one character behind the last match, so no message is counted twice.
  for (size_t at = shown.find("TCPRetrying: Application Error"); at != std::string::npos;
       at = shown.find("TCPRetrying: Application Error", at + 1))
    ++messages;
  EXPECT_EQ(messages, static_cast<size_t>(retrying.load())) << "one message per notification";
  // If there had been no notification at all, the comparison above would pass with 0 on both
  // sides.
  EXPECT_GE(messages, 1u);
}
#endif

}  // namespace
}  // namespace td::test

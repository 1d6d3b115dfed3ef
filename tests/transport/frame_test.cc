#include "transport/frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "transport/crc32.h"
#include "transport/endpoint.h"

namespace td {
namespace {

using test::Bytes;

// Records what the frame operations report and answers with a scripted retry.
struct NotifyLog {
  struct Call {
    Status status;
    std::string text;
    // The value of the retry flag on entry, which is the endpoint's own proposal before the hook
    // overwrites it.
    int presetRetry;
  };
  std::vector<Call> calls;
  int retriesLeft = 0;  // how many reports to answer with "repeat"
};
// The hook is a plain function and has no parameter for the log, so it finds it here. SetUp sets
// the pointer and TearDown clears it; Record may run only in between.
NotifyLog* gLog = nullptr;

void Record(CTCPFunction*, Status status, const tdchar* text, int* retry) {
  // The flag is logged before the next line replaces it. With retriesLeft at 1, the first report
  // is answered with 1 and the second with 0; the counter then goes negative and the answer stays
  // 0.
  gLog->calls.push_back({status, test::Narrow(text), *retry});
  *retry = gLog->retriesLeft-- > 0 ? 1 : 0;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = &log;
    ep.SetTimeout(3000);
    peer = test::AttachToPeer(ep);
    ASSERT_NE(peer, platform::kInvalidSocket);
  }
  void TearDown() override {
    // A test that closes the peer itself sets the member to kInvalidSocket, so the same handle is
    // not closed twice.
    test::CloseRaw(peer);
    gLog = nullptr;
  }
  // Type, length and param land in the fixture's fields, which keep the values of the latest call
  // for the checks.
  Status Receive(void* buffer, uint32_t capacity, NotifyFn notify = nullptr) {
    return ep.ReceiveFrame(&type, buffer, capacity, &length, &param, notify);
  }

  CTCPFunction ep;
  platform::SocketHandle peer = platform::kInvalidSocket;
  NotifyLog log;
  uint16_t type = 0;
  uint32_t length = 0, param = 0;
};

TEST_F(FrameTest, SentFrameHasTheLayoutAndTheCrc) {
  Bytes payload = {9, 8, 7};
  ASSERT_EQ(ep.SendFrame(16, payload.data(), 3, 0x00020004u, nullptr), TCP_OK);
  // 12 header bytes, 3 of payload and 4 of trailer make 19; the empty frame below is the bare 16.
  Bytes raw = test::ReceiveExact(peer, 19);
  EXPECT_EQ(raw, test::MakeFrame(16, 0x00020004u, payload));
  ASSERT_EQ(ep.SendFrame(1, nullptr, 0, 0, nullptr), TCP_OK);
  EXPECT_EQ(test::ReceiveExact(peer, 16), test::MakeFrame(1, 0, {}));
}

TEST_F(FrameTest, EmptyFrameIsConsumedWholeAndItsCrcChecked) {
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(1, 77, {})));
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(1, 78, {}, 5)));
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(2, 79, {1})));
  // With no payload to fetch, a null buffer does not leave the header pending: the trailer is read
  // and checked in the same call.
  EXPECT_EQ(Receive(nullptr, 0), TCP_OK);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(param, 77u);
  EXPECT_EQ(Receive(nullptr, 0), TCP_BAD_CRC);
  EXPECT_EQ(param, 78u);
  unsigned char b = 0;
  // This read succeeds only if both empty frames were taken to their last byte, the one with the
  // bad CRC included.
  EXPECT_EQ(Receive(&b, 1), TCP_OK);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(b, 1);
}

TEST_F(FrameTest, HeaderAndTrailerSplitOverSegmentsAreAssembled) {
  // The frame has 22 bytes: header 0 to 11, payload 12 to 17, trailer 18 to 21. The cuts below
  // send it as pieces of 3, 4, 5, 3, 4, 1 and 2 bytes.
  Bytes frame = test::MakeFrame(16, 0x10005, {1, 2, 3, 4, 5, 6});
  // Cut inside the header, inside the payload and inside the trailer.
  const size_t cuts[] = {0, 3, 7, 12, 15, 19, 20, frame.size()};
  std::thread sender([&] {
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
      test::SendAll(peer, Bytes(frame.begin() + cuts[i], frame.begin() + cuts[i + 1]));
      // The pause lets each piece arrive on its own; sent without a gap, they could be merged into
      // one receive.
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  });
  unsigned char buf[6] = {};
  EXPECT_EQ(Receive(buf, 6), TCP_OK);
  sender.join();
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(param, 0x10005u);
  EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(FrameTest, NullBufferReportsTheHeaderAndKeepsItPending) {
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(32, 0xABCD, {5, 6, 7, 8})));
  // The second round must report the same values again, since asking with a null buffer consumes
  // no payload and the header is kept.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Receive(nullptr, 0), TCP_OK);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(type, 32);
    EXPECT_EQ(param, 0xABCDu);
    EXPECT_NE(ep.pendingHeader, nullptr);
  }
  unsigned char buf[4];
  // The read with a buffer continues from the pending header, takes payload and trailer, and
  // clears the pointer.
  EXPECT_EQ(Receive(buf, 4), TCP_OK);
  EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{5, 6, 7, 8}));
  EXPECT_EQ(ep.pendingHeader, nullptr);
}

TEST_F(FrameTest, PayloadOneByteOverCapacityReadsNothingOfIt) {
  Bytes payload(11, 0x5A);
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(16, 4, payload)));
  std::vector<unsigned char> buf(11, 0);
  EXPECT_EQ(Receive(buf.data(), 10), TCP_TOO_LARGE);
  // The size needed is reported along with the refusal, so a caller can come back with a larger
  // buffer, as the second read here does.
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(param, 4u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_TRUE(ep.IsConnected());
  EXPECT_EQ(Receive(buf.data(), 11), TCP_OK);  // the same frame, now whole
  EXPECT_EQ(Bytes(buf.begin(), buf.end()), payload);
}

TEST_F(FrameTest, LengthFieldNearFourGigabytesNeverReachesTheBuffer) {
  // Only a header is sent, so the refusal has to come from the length field alone. Adding the 16
  // bytes of overhead to 0xFFFFFFFF in 32 bits would give 15, which would seem to fit the
  // 1024-byte buffer.
  Bytes head(12, 0);
  StoreLe32(0xFFFFFFFFu, head.data());
  head[4] = 16;
  ASSERT_TRUE(test::SendAll(peer, head));
  unsigned char buf[1024];
  EXPECT_EQ(Receive(buf, sizeof buf), TCP_TOO_LARGE);
  EXPECT_EQ(length, 0xFFFFFFFFu);
  EXPECT_TRUE(ep.IsConnected());
}

TEST_F(FrameTest, OneFlippedTrailerBitIsCaughtAndTheNextFrameReadsFine) {
  for (int bit : {0, 13, 31}) {
    ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(16, 1, {1, 2, 3}, bit)));
    ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(16, 2, {4, 5, 6})));
    unsigned char buf[3];
    // The CRC can be judged only after payload and trailer have been read, so a bad frame is
    // already consumed and the stream stands at the next header.
    EXPECT_EQ(Receive(buf, 3), TCP_BAD_CRC) << "bit " << bit;
    EXPECT_TRUE(ep.IsConnected());
    EXPECT_EQ(Receive(buf, 3), TCP_OK);
    EXPECT_EQ(param, 2u);
    EXPECT_EQ(buf[2], 6);
  }
}

TEST_F(FrameTest, PeerCloseWhileAwaitingAFrameLeavesNoSocket) {
  test::CloseRaw(peer);
  peer = platform::kInvalidSocket;
  unsigned char buf[4];
  EXPECT_EQ(Receive(buf, 4, Record), TCP_PEER_CLOSED);
  EXPECT_FALSE(ep.IsConnected());
  EXPECT_EQ(ep.pendingHeader, nullptr);
  ASSERT_EQ(log.calls.size(), 1u);
  // The text passed to the hook is the prefix "RecvCmd:" followed by the name of the step that
  // failed.
  EXPECT_EQ(log.calls[0].text, "RecvCmd:Recv PacketStart");
  EXPECT_EQ(Receive(buf, 4), TCP_NOT_CONNECTED);
}

TEST_F(FrameTest, PeerStoppingMidPayloadClosesTheEndpoint) {
  Bytes frame = test::MakeFrame(16, 1, Bytes(100, 1));
  // 40 bytes are the whole header and 28 of the 100 payload bytes, so the failure falls in the
  // payload step.
  ASSERT_TRUE(test::SendAll(peer, Bytes(frame.begin(), frame.begin() + 40)));
  test::CloseRaw(peer, true);
  peer = platform::kInvalidSocket;
  Bytes buf(100);
  Status s = Receive(buf.data(), 100, Record);
  EXPECT_NE(s, TCP_OK);
  // On Windows the reset may surface as another status, so there any failure is accepted.
  if (!test::kWindows) {
    EXPECT_EQ(s, TCP_PEER_CLOSED);
  }
  EXPECT_FALSE(ep.IsConnected());
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.back().text, "RecvCmd:Recv Data");
}

// A stop or a time-out while the header is awaited leaves no pending
// header. Between two frames the connection stays; with part of the header
// taken it is no longer at a frame boundary (the rest would be read as the
// next header), so it is closed.
TEST_F(FrameTest, AHeaderWaitEndedHalfWayClosesTheConnection) {
  struct Case {
    const char* what;
    Bytes arrived;
    bool stop;  // else the wait runs out
    bool stays;
  } cases[] = {
      {"stopped between frames", {}, true, true},
      {"stopped with half a header", {1, 0, 0, 0, 16}, true, false},
      {"timed out with half a header", {1, 0, 0, 0, 16}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.calls.clear();
    ep.SetTimeout(c.stop ? 3000 : 100);
    ASSERT_TRUE(test::SendAll(peer, c.arrived));
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (c.stop) ep.SignalStop();
    });
    unsigned char buf[4];
    EXPECT_EQ(Receive(buf, 4, Record), c.stop ? TCP_STOPPED : TCP_RECV_TIMEOUT);
    stopper.join();
    EXPECT_EQ(ep.pendingHeader, nullptr);
    EXPECT_EQ(log.calls.size(), c.stop ? 0u : 1u) << "a stop is not a failure to report";
    EXPECT_EQ(ep.IsConnected(), c.stays);
    if (!ep.IsConnected()) {
      test::CloseRaw(peer);
      peer = test::AttachToPeer(ep);
      ASSERT_NE(peer, platform::kInvalidSocket);
    }
  }
}

TEST_F(FrameTest, HeaderTimeoutIsReportedAndRepeatedAsTheHookSays) {
  ep.SetTimeout(100);
  // One repeat makes two waits of 100 ms and two reports; the second is declined and its status
  // returned.
  log.retriesLeft = 1;
  unsigned char buf[4];
  EXPECT_EQ(Receive(buf, 4, Record), TCP_RECV_TIMEOUT);
  ASSERT_EQ(log.calls.size(), 2u);
  for (const auto& c : log.calls) {
    EXPECT_EQ(c.status, TCP_RECV_TIMEOUT);
    EXPECT_EQ(c.text, "RecvCmd:Recv PacketStart");
    // For a time-out the flag arrives as 0, so a hook that leaves it alone ends the read.
    EXPECT_EQ(c.presetRetry, 0);
  }
  EXPECT_EQ(ep.pendingHeader, nullptr);
  EXPECT_TRUE(ep.IsConnected());
}

// The receive step under every frame read, and under the file streams: bytes
// that arrive in pieces, with a wait that ran out in between, are assembled
// when the hook repeats the step; when it declines, the status comes back and
// the connection is left to the caller.
TEST_F(FrameTest, ReceiveExactlyAssemblesPiecesAndLeavesAFailureToTheCaller) {
  ep.SetTimeout(100);
  log.retriesLeft = 100;  // repeats for ten seconds at most, whatever the load
  ASSERT_TRUE(test::SendAll(peer, Bytes{1, 2, 3}));
  // The last two bytes come after 150 ms, beyond the 100 ms time-out, so at least one wait runs
  // out with three bytes already stored. The repeat must continue behind them.
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    test::SendAll(peer, Bytes{4, 5});
  });
  unsigned char got[5] = {};
  Status s = ep.ReceiveExactly(got, sizeof got, "File Data", Record);
  late.join();
  EXPECT_EQ(s, TCP_OK);
  EXPECT_EQ(Bytes(got, got + 5), (Bytes{1, 2, 3, 4, 5}));
  ASSERT_FALSE(log.calls.empty());
  for (const auto& c : log.calls) {
    EXPECT_EQ(c.status, TCP_RECV_TIMEOUT);
    EXPECT_EQ(c.text, "RecvCmd:File Data");
  }

  log.retriesLeft = 0;
  const size_t before = log.calls.size();
  // No more bytes are coming and the script declines, so exactly one report is added.
  EXPECT_EQ(ep.ReceiveExactly(got, 1, "File Data", Record), TCP_RECV_TIMEOUT);
  EXPECT_EQ(log.calls.size(), before + 1);
  EXPECT_TRUE(ep.IsConnected());
}

// A peer that does not read makes the send would-block (6): repeated while
// the notification leaves the flag set, given up when it clears it.
TEST_F(FrameTest, SendIsRepeatedWhileItWouldBlock) {
  constexpr uint32_t kBig = 32u << 20;  // far beyond the loopback buffers
  std::vector<unsigned char> payload(kBig, 0x33);
  log.retriesLeft = 3;
  EXPECT_EQ(ep.SendFrame(48, payload.data(), kBig, 0, Record), TCP_WOULD_BLOCK);
  ASSERT_EQ(log.calls.size(), 4u);
  for (const auto& c : log.calls) {
    EXPECT_EQ(c.status, TCP_WOULD_BLOCK);
    EXPECT_EQ(c.presetRetry, 1);
    EXPECT_EQ(c.text, "SendCmd:Send Data");
  }
  // Part of the frame left: what the peer reads next would be taken for
  // the rest of it, so the connection goes.
  EXPECT_FALSE(ep.IsConnected());
}

TEST_F(FrameTest, WithoutNotificationAWouldBlockSendWaitsForThePeer) {
  constexpr uint32_t kBig = 32u << 20;
  std::vector<unsigned char> payload(kBig);
  for (uint32_t i = 0; i < kBig; ++i) payload[i] = static_cast<unsigned char>(i * 31);
  Bytes received;
  // The reader starts late so that the send first fills the socket buffers and has to wait. It
  // must run on its own thread, as SendFrame returns only once everything is handed over.
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    received = test::ReceiveExact(peer, kBig + kFrameOverhead);
  });
  EXPECT_EQ(ep.SendFrame(48, payload.data(), kBig, 9, nullptr), TCP_OK);
  reader.join();
  ASSERT_EQ(received.size(), kBig + kFrameOverhead);
  // The trailer follows header and payload, and its CRC covers both. Recomputing it over the
  // received bytes shows a part lost, doubled or misplaced when the send resumed.
  EXPECT_EQ(LoadLe32(received.data() + kBig + kFrameHeaderSize),
            Crc32Reference(0, received.data(), kBig + kFrameHeaderSize));
}

TEST_F(FrameTest, SendToAResetPeerIsReportedOnceAndNotRepeated) {
  test::CloseRaw(peer, true);
  peer = platform::kInvalidSocket;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Status s = TCP_OK;
  for (int i = 0; i < 20 && s == TCP_OK; ++i) {
    s = ep.SendFrame(16, "x", 1, 0, Record);
    if (s == TCP_OK) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(s, TCP_OK);
  if (!test::kWindows) {
    EXPECT_EQ(s, TCP_RESET);
  }
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].status, s);
  EXPECT_EQ(log.calls[0].presetRetry, 0);
  EXPECT_TRUE(ep.IsConnected());  // nothing of the frame left: the connection stays
}

}  // namespace
}  // namespace td

namespace td {
namespace {

// Where size_t is 32 bits, length + 16 wraps for lengths near 4 GiB; the
// frame must be refused instead of copied into a buffer of a few bytes. A
// 64-bit size_t cannot wrap, so only the 32-bit build has this test.
#if SIZE_MAX <= 0xFFFFFFFFu
TEST_F(FrameTest, FrameTooLargeForMemoryIsRefusedBeforeAnyCopy) {
  unsigned char payload[16] = {};
  // 0xFFFFFFF8 + 16 wraps to 8 in 32 bits. The payload array really has 16 bytes, so the refusal
  // must come before any of it is copied by the claimed length.
  EXPECT_EQ(ep.SendFrame(16, payload, 0xFFFFFFF8u, 0, Record), TCP_MESSAGE_SIZE);
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].text, "SendCmd:Send Data");
  EXPECT_TRUE(ep.IsConnected());
}
#endif

}  // namespace
}  // namespace td

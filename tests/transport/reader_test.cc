// The frame reader takes whatever has arrived in one receive and keeps what
// lies beyond the frame for the next read. These cases hold it to the frame
// rules however the bytes come: in one piece, byte by byte, cut anywhere,
// several frames in one read, frames larger than what is read ahead, a
// pending header, a close or a stop behind the data.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "transport/client.h"
#include "transport/frame.h"
#include "transport/read_ahead.h"

namespace td {
namespace {

using test::Bytes;

// A frame whose payload is `n` bytes counting up from `seed`.
Bytes CountingPayload(size_t n, unsigned char seed) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(seed + i * 7);
  return out;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Step texts the reader reported, with their statuses.
struct Reports {
  std::vector<std::pair<Status, std::string>> calls;
};
Reports* gReports = nullptr;

void Report(CTCPFunction*, Status status, const tdchar* text, int* retry) {
  gReports->calls.emplace_back(status, test::Narrow(text));
  *retry = 0;
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gReports = &reports;
    ep.SetTimeout(3000);
    peer = test::AttachToPeer(ep);
    ASSERT_NE(peer, platform::kInvalidSocket);
  }
  void TearDown() override {
    test::CloseRaw(peer);
    gReports = nullptr;
  }
  // Reads one frame into `payload` (sized to the capacity first).
  Status Read(Bytes* payload, size_t capacity) {
    payload->assign(capacity, 0);
    Status s = ep.ReceiveFrame(&type, payload->data(), static_cast<uint32_t>(capacity), &length,
                               &param, Report);
    if (s == TCP_OK || s == TCP_BAD_CRC) payload->resize(length);
    return s;
  }
  // Sends `bytes` in the pieces that `cuts` (ascending offsets) mark, each
  // piece a segment of its own.
  std::thread SendInPieces(Bytes bytes, std::vector<size_t> cuts) {
    return std::thread([this, bytes, cuts] {
      size_t from = 0;
      for (size_t i = 0; i <= cuts.size(); ++i) {
        const size_t to = i < cuts.size() ? cuts[i] : bytes.size();
        test::SendAll(peer, Bytes(bytes.begin() + from, bytes.begin() + to));
        from = to;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
  }

  CTCPFunctionClient ep;
  platform::SocketHandle peer = platform::kInvalidSocket;
  Reports reports;
  uint16_t type = 0;
  uint32_t length = 0, param = 0;
};

// One frame, cut in every way that matters; the frame behind it must be
// read normally, so the reader is still in step.
TEST_F(ReaderTest, AFrameCutAnywhereIsAssembledAndTheNextOneFollows) {
  const Bytes payload = CountingPayload(5, 1);
  const Bytes frame = test::MakeFrame(16, 0x20004, payload);  // 21 bytes
  const Bytes next = test::MakeFrame(16, 9, {0xAB});
  struct Plan {
    std::string name;
    std::vector<size_t> cuts;
  };
  std::vector<Plan> plans = {
      {"in one piece", {}},
      {"at the header's end and the payload's end", {12, 17}},
      {"inside header, payload and trailer", {5, 14, 19}},
  };
  std::vector<size_t> everyByte;
  for (size_t i = 1; i < frame.size(); ++i) everyByte.push_back(i);
  plans.push_back({"byte by byte", everyByte});
  for (size_t i = 1; i < frame.size(); ++i)
    plans.push_back({"in two at " + std::to_string(i), {i}});

  for (const Plan& plan : plans) {
    std::thread sender = SendInPieces(Join({frame, next}), plan.cuts);
    Bytes got;
    EXPECT_EQ(Read(&got, 64), TCP_OK) << plan.name;
    EXPECT_EQ(got, payload) << plan.name;
    EXPECT_EQ(param, 0x20004u) << plan.name;
    EXPECT_EQ(Read(&got, 64), TCP_OK) << plan.name;
    EXPECT_EQ(got, Bytes{0xAB}) << plan.name;
    EXPECT_EQ(param, 9u) << plan.name;
    sender.join();
  }
  EXPECT_TRUE(reports.calls.empty());
}

// Several frames sent at once arrive in one read; each is taken in turn,
// a bad CRC among them included, and a frame that does not fit is left
// whole for the next call.
TEST_F(ReaderTest, FramesBackToBackInOneReadAreTakenOneByOne) {
  const std::vector<Bytes> frames = {
      test::MakeFrame(16, 3, CountingPayload(5, 10)),           // interim
      test::MakeFrame(16, 3, {}),                               // interim, empty
      test::MakeFrame(16, 0x10007, CountingPayload(8, 20), 4),  // bad CRC
      test::MakeFrame(16, 0x20007, CountingPayload(40, 30)),
      test::MakeFrame(1, 0, {}),
  };
  ASSERT_TRUE(test::SendAll(peer, Join(frames)));
  Bytes got;
  EXPECT_EQ(Read(&got, 64), TCP_OK);
  EXPECT_EQ(got, CountingPayload(5, 10));
  EXPECT_EQ(param, 3u);
  EXPECT_EQ(Read(&got, 64), TCP_OK);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(Read(&got, 64), TCP_BAD_CRC);
  EXPECT_EQ(got, CountingPayload(8, 20));
  EXPECT_EQ(Read(&got, 39), TCP_TOO_LARGE);  // reported, nothing of it taken
  EXPECT_EQ(length, 40u);
  EXPECT_EQ(Read(&got, 40), TCP_OK);
  EXPECT_EQ(got, CountingPayload(40, 30));
  EXPECT_EQ(Read(&got, 0), TCP_OK);
  EXPECT_EQ(type, 1);
  EXPECT_TRUE(ep.IsConnected());
}

// Payloads about as large as what one receive reads ahead, and far larger:
// part of them comes from the bytes read ahead, the rest straight from the
// socket, and the frames around them stay whole.
TEST_F(ReaderTest, LargePayloadsBetweenSmallFramesKeepTheirBytesInOrder) {
  const size_t sizes[] = {kReadAheadBytes - 17, kReadAheadBytes - 16, kReadAheadBytes - 1,
                          kReadAheadBytes,      kReadAheadBytes + 1,  3 * kReadAheadBytes + 5};
  for (size_t n : sizes) {
    const Bytes big = CountingPayload(n, static_cast<unsigned char>(n));
    const Bytes all = Join(
        {test::MakeFrame(16, 1, {1, 2}), test::MakeFrame(32, 2, big), test::MakeFrame(16, 3, {3})});
    std::thread sender([&] { test::SendAll(peer, all); });
    Bytes got;
    EXPECT_EQ(Read(&got, 2), TCP_OK) << n;
    EXPECT_EQ(got, (Bytes{1, 2})) << n;
    EXPECT_EQ(Read(&got, n), TCP_OK) << n;
    EXPECT_TRUE(got == big) << n;
    EXPECT_EQ(Read(&got, 1), TCP_OK) << n;
    EXPECT_EQ(got, Bytes{3}) << n;
    sender.join();
  }
}

// A command whose interim frames and reply come in one read: the reply's
// payload, nothing of the interim frames left behind.
TEST_F(ReaderTest, InterimFramesAndTheReplyInOneReadEndOneCommand) {
  std::thread host([&] {
    FrameHeader h;
    Bytes request;
    if (!test::ReadFrame(peer, &h, &request)) return;
    test::SendAll(peer, Join({test::MakeFrame(16, 3, {0xEE, 0xEE}), test::MakeFrame(16, 3, {}),
                              test::MakeFrame(16, h.param, {'O', 'K'})}));
    if (!test::ReadFrame(peer, &h, &request)) return;
    test::SendAll(peer, test::MakeFrame(16, h.param, {'N', 'X', 'T'}));
  });
  unsigned char reply[16] = {};
  uint32_t replyLength = 0;
  EXPECT_EQ(ep.Command(7, nullptr, 0, reply, sizeof reply, &replyLength), TCP_OK);
  EXPECT_EQ(replyLength, 2u);
  EXPECT_EQ(reply[0], 'O');
  EXPECT_EQ(ep.Command(8, nullptr, 0, reply, sizeof reply, &replyLength), TCP_OK);
  EXPECT_EQ(replyLength, 3u);
  EXPECT_EQ(reply[2], 'T');
  host.join();
}

// The file receiver continues from a pending header with its own reads:
// the payload bytes that came with the header must reach it first, in
// order, whether all of the frame came at once or only a part of it.
TEST_F(ReaderTest, APendingHeaderLeavesItsPayloadToTheStreamReader) {
  const Bytes payload = CountingPayload(300, 5);
  const Bytes frame = test::MakeFrame(33, 0, payload);
  for (size_t firstPart : {frame.size(), size_t{12}, size_t{20}}) {
    std::thread sender = SendInPieces(frame, {firstPart});
    uint16_t t = 0;
    uint32_t n = 0;
    ASSERT_EQ(ep.ReceiveFrame(&t, nullptr, 0, &n, nullptr, nullptr), TCP_OK) << firstPart;
    EXPECT_EQ(n, payload.size());
    ASSERT_NE(ep.pendingHeader, nullptr);
    // The stream reader's way: chunks through WaitReceive, then the trailer.
    delete ep.pendingHeader;
    ep.pendingHeader = nullptr;
    Bytes got;
    unsigned char chunk[64];
    while (got.size() < payload.size()) {
      uint32_t count = 0;
      const uint32_t want =
          static_cast<uint32_t>(std::min<size_t>(sizeof chunk, payload.size() - got.size()));
      ASSERT_EQ(ep.WaitReceive(chunk, want, &count), TCP_OK) << firstPart;
      got.insert(got.end(), chunk, chunk + count);
    }
    unsigned char trailer[4];
    ASSERT_EQ(ep.ReceiveExactly(trailer, 4, "Recv PacketEnd", nullptr), TCP_OK);
    EXPECT_TRUE(got == payload) << firstPart;
    EXPECT_EQ(Bytes(trailer, trailer + 4), Bytes(frame.end() - 4, frame.end())) << firstPart;
    sender.join();
  }
}

// A close right behind a reply: the reply first, then the close.
TEST_F(ReaderTest, APeersCloseBehindItsLastFrameComesAfterTheFrame) {
  ASSERT_TRUE(
      test::SendAll(peer, Join({test::MakeFrame(16, 1, {1}), test::MakeFrame(16, 2, {2})})));
  test::CloseRaw(peer);
  peer = platform::kInvalidSocket;
  Bytes got;
  EXPECT_EQ(Read(&got, 4), TCP_OK);
  EXPECT_EQ(Read(&got, 4), TCP_OK);
  EXPECT_EQ(got, Bytes{2});
  EXPECT_EQ(Read(&got, 4), TCP_PEER_CLOSED);
  EXPECT_FALSE(ep.IsConnected());
}

// Bytes read ahead belong to their connection: closing it forgets them,
// and a new connection starts with its own bytes.
TEST_F(ReaderTest, BytesReadAheadDoNotOutliveTheirConnection) {
  ASSERT_TRUE(
      test::SendAll(peer, Join({test::MakeFrame(16, 1, {1}), test::MakeFrame(16, 2, {2})})));
  Bytes got;
  ASSERT_EQ(Read(&got, 4), TCP_OK);
  EXPECT_GT(ep.readAhead.Held(), 0u);  // the second frame came with the first
  ep.Close();
  test::CloseRaw(peer);
  peer = test::AttachToPeer(ep);
  ASSERT_NE(peer, platform::kInvalidSocket);
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(16, 3, {3})));
  EXPECT_EQ(Read(&got, 4), TCP_OK);
  EXPECT_EQ(param, 3u);
  EXPECT_EQ(got, Bytes{3});
}

// A stop during the wait for each part of a frame: status 7 at once, no
// report, a header read so far dropped, and the connection, no longer at a
// frame boundary, closed.
TEST_F(ReaderTest, AStopEndsTheWaitForEveryPartOfAFrame) {
  const Bytes frame = test::MakeFrame(16, 1, CountingPayload(6, 1));  // 22 bytes
  struct Case {
    const char* part;
    size_t arrived;
  } cases[] = {{"header", 5}, {"payload", 15}, {"trailer", 20}};
  for (const Case& c : cases) {
    ASSERT_TRUE(test::SendAll(peer, Bytes(frame.begin(), frame.begin() + c.arrived)));
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ep.SignalStop();
    });
    const auto start = test::Clock::now();
    Bytes got;
    EXPECT_EQ(Read(&got, 8), TCP_STOPPED) << c.part;
    EXPECT_LT(test::ElapsedMs(start), 2000) << c.part;
    stopper.join();
    EXPECT_EQ(ep.pendingHeader, nullptr) << c.part;
    EXPECT_FALSE(ep.IsConnected()) << c.part;
    test::CloseRaw(peer);
    peer = test::AttachToPeer(ep);
    ASSERT_NE(peer, platform::kInvalidSocket);
  }
  EXPECT_TRUE(reports.calls.empty());
}

// After a receive (natively the socket then waits in its receives for a
// moment), new socket time-outs, even none, leave the next wait stoppable,
// and sends still never block.
TEST_F(ReaderTest, AWaitingSocketStaysStoppableAndItsSendsNonBlocking) {
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(16, 1, {1})));
  Bytes got;
  ASSERT_EQ(Read(&got, 4), TCP_OK);
  ep.SetTimeout(0);
  std::atomic<bool> ended{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ep.SignalStop();
    // A wait the stop did not end gets a frame after a while, and fails.
    for (int i = 0; i < 300 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) test::SendAll(peer, test::MakeFrame(16, 2, {2}));
  });
  const auto start = test::Clock::now();
  EXPECT_EQ(Read(&got, 4), TCP_STOPPED);
  EXPECT_LT(test::ElapsedMs(start), 2000);
  ended = true;
  stopper.join();

  // The peer reads nothing: the sends fill both socket buffers, then
  // report that they would block.
  std::atomic<bool> filled{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !filled; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A blocked send is ended by a reset from the peer, and fails the test.
    if (!filled) {
      test::CloseRaw(peer, true);
      peer = platform::kInvalidSocket;
    }
  });
  const Bytes chunk(64 * 1024, 0x5A);
  Status last = TCP_OK;
  for (int i = 0; i < 1000 && last == TCP_OK; ++i) {
    uint32_t sent = 0;
    last = ep.SendRaw(chunk.data(), static_cast<uint32_t>(chunk.size()), &sent);
  }
  filled = true;
  watchdog.join();
  EXPECT_EQ(last, TCP_WOULD_BLOCK);
}

// A stop given while a whole frame is already read ahead: the frame comes
// first (as data waiting on the socket would), the stop ends the next wait,
// and the frame after it is read normally.
TEST_F(ReaderTest, AStopWaitsBehindTheFramesAlreadyThere) {
  ASSERT_TRUE(
      test::SendAll(peer, Join({test::MakeFrame(16, 1, {1}), test::MakeFrame(16, 2, {2})})));
  Bytes got;
  ASSERT_EQ(Read(&got, 4), TCP_OK);
  ep.SignalStop();
  EXPECT_EQ(Read(&got, 4), TCP_OK);
  EXPECT_EQ(param, 2u);
  EXPECT_EQ(Read(&got, 4), TCP_STOPPED);
  ASSERT_TRUE(test::SendAll(peer, test::MakeFrame(16, 3, {3})));
  EXPECT_EQ(Read(&got, 4), TCP_OK);
  EXPECT_EQ(param, 3u);
  EXPECT_TRUE(reports.calls.empty());
}

// A stop during a command's wait for its reply: with no earlier answer to
// stop, the client goes on waiting, and the reply that comes ends the
// command normally.
TEST_F(ReaderTest, AStopDuringACommandsWaitIsWaitedThrough) {
  std::thread host([&] {
    FrameHeader h;
    Bytes request;
    if (!test::ReadFrame(peer, &h, &request)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ep.SignalStop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    test::SendAll(peer, test::MakeFrame(16, h.param, {'O', 'K'}));
  });
  unsigned char reply[16] = {};
  uint32_t replyLength = 0;
  EXPECT_EQ(ep.Command(7, nullptr, 0, reply, sizeof reply, &replyLength), TCP_OK);
  EXPECT_EQ(replyLength, 2u);
  host.join();
}

}  // namespace
}  // namespace td

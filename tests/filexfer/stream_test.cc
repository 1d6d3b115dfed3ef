// The streamed file frame on a loopback connection: what the sender puts on
// the wire, and what the receiver makes of scripted frames.
#include "filexfer/stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "files.h"
#include "transport/crc32.h"
#include "transport/frame.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

// Everything a raw peer receives until the connection ends, read on a thread
// of its own so that the sender is never held up.
class Drain {
 public:
  explicit Drain(platform::SocketHandle s)
      : socket_(s), thread_([this] {
          unsigned char chunk[65536];
          for (;;) {
            int n = platform::Receive(socket_, chunk, sizeof chunk);
            if (n <= 0) break;
            bytes_.insert(bytes_.end(), chunk, chunk + n);
          }
        }) {}
  ~Drain() {
    if (thread_.joinable()) thread_.join();
    CloseRaw(socket_);
  }
  // Waits for the connection's end and returns what arrived.
  const Bytes& Wait() {
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  platform::SocketHandle socket_;
  Bytes bytes_;
  std::thread thread_;
};

struct ProgressCall {
  uint32_t done;
  uint32_t total;
};
std::vector<ProgressCall> gProgress;
void RecordProgress(CTCPFunction*, uint32_t done, uint32_t total) {
  gProgress.push_back({done, total});
}

struct NotifyCall {
  Status status;
  std::string text;
};
std::vector<NotifyCall> gNotified;
void RecordNotify(CTCPFunction*, Status status, const tdchar* text, int* retry) {
  gNotified.push_back({status, Narrow(text)});
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gProgress.clear();
    gNotified.clear();
  }
  TempDir dir_;
};

// Checks that `wire` is exactly one frame of `type`, param 0, carrying `content`.
void ExpectFileFrame(const Bytes& wire, uint16_t type, const Bytes& content) {
  ASSERT_EQ(wire.size(), content.size() + kFrameOverhead);
  const FrameHeader h = DecodeFrameHeader(wire.data());
  EXPECT_EQ(h.length, content.size());
  EXPECT_EQ(h.type, type);
  EXPECT_EQ(h.param, 0u);
  EXPECT_TRUE(std::equal(content.begin(), content.end(), wire.begin() + kFrameHeaderSize));
  EXPECT_EQ(LoadLe32(wire.data() + wire.size() - kFrameTrailerSize),
            Crc32Reference(0, wire.data(), wire.size() - kFrameTrailerSize));
}

struct SendCase {
  const char* name;
  size_t size;
  uint32_t bufferSize;  // the endpoint's streamBufferSize
  uint32_t threshold;   // and its refillThreshold
};

// Sizes around the buffer's edges, with the default buffer and with a small
// one that makes many refills.
const SendCase kSendCases[] = {
    {"empty", 0, 204800, 10240},
    {"hundred_bytes", 100, 204800, 10240},
    {"one_buffer", 204800, 204800, 10240},
    {"buffer_less_header", 204788, 204800, 10240},
    {"buffer_less_header_plus_one", 204789, 204800, 10240},
    {"one_megabyte", 1 << 20, 204800, 10240},
    {"small_buffer_many_refills", 1000, 64, 16},
    {"small_buffer_exact", 52, 64, 16},
    {"small_buffer_threshold_above_buffer", 777, 40, 100},
};

class SendStreamTest : public StreamTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendStreamTest, PutsOneFrameOnTheWireWithProgressUpToTheTotal) {
  const SendCase& c = GetParam();
  const Bytes content = Pattern(c.size);
  WriteFile(dir_ / "f", content);
  platform::FileHandle file = platform::FileOpenRead(PathText(dir_ / "f").c_str());
  ASSERT_NE(file, nullptr);

  CTCPFunction endpoint;
  endpoint.streamBufferSize = c.bufferSize;
  endpoint.refillThreshold = c.threshold;
  Drain peer(AttachToPeer(endpoint));
  EXPECT_EQ(SendFileStream(endpoint, 33, file, nullptr, RecordProgress), TCP_OK);
  EXPECT_TRUE(endpoint.IsConnected());
  endpoint.Close();
  platform::FileClose(file);
  ExpectFileFrame(peer.Wait(), 33, content);

  ASSERT_FALSE(gProgress.empty());
  uint32_t last = 0;
  for (const ProgressCall& p : gProgress) {
    EXPECT_EQ(p.total, c.size);
    EXPECT_GE(p.done, last);
    EXPECT_LE(p.done, c.size);
    last = p.done;
  }
  EXPECT_EQ(gProgress.back().done, c.size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SendStreamTest, ::testing::ValuesIn(kSendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One progress report per send: a file that fits the buffer with header and
// trailer goes out in one send.
TEST_F(StreamTest, SmallFilesGoOutInOneSend) {
  for (size_t size : {size_t{0}, size_t{100}}) {
    gProgress.clear();
    WriteFile(dir_ / "f", Pattern(size));
    platform::FileHandle file = platform::FileOpenRead(PathText(dir_ / "f").c_str());
    CTCPFunction endpoint;
    Drain peer(AttachToPeer(endpoint));
    EXPECT_EQ(SendFileStream(endpoint, 33, file, nullptr, RecordProgress), TCP_OK);
    endpoint.Close();
    platform::FileClose(file);
    EXPECT_EQ(peer.Wait().size(), size + 16);
    ASSERT_EQ(gProgress.size(), 1u) << size;
    EXPECT_EQ(gProgress[0].done, size);
    EXPECT_EQ(gProgress[0].total, size);
  }
}

TEST_F(StreamTest, FileThatShrinksWhileSentEndsWithReadStatusAndClosedConnection) {
  WriteFile(dir_ / "f", Pattern(1 << 20));
  platform::FileHandle file = platform::FileOpenRead(PathText(dir_ / "f").c_str());
  CTCPFunction endpoint;
  Drain peer(AttachToPeer(endpoint));
  static fs::path shrink;
  shrink = dir_ / "f";
  auto shrinkOnFirstReport = [](CTCPFunction*, uint32_t, uint32_t) {
    if (!shrink.empty()) fs::resize_file(shrink, 1000);
    shrink.clear();
  };
  EXPECT_EQ(SendFileStream(endpoint, 33, file, RecordNotify, shrinkOnFirstReport), TCP_FILE_READ);
  EXPECT_FALSE(endpoint.IsConnected());
  platform::FileClose(file);
  ASSERT_FALSE(gNotified.empty());
  EXPECT_EQ(gNotified.back().status, TCP_FILE_READ);
  EXPECT_EQ(gNotified.back().text, "SendCmd:fread");
  EXPECT_LT(peer.Wait().size(), size_t{1 << 20});
}

// The frame's length field is 32 bits: a file beyond it is refused before
// a byte goes out, and the connection stays usable.
TEST_F(StreamTest, FileOfFourGigabytesIsRefusedBeforeAnythingIsSent) {
  {
    WriteFile(dir_ / "big", {});
    fs::resize_file(dir_ / "big", uint64_t{1} << 32);  // sparse
  }
  platform::FileHandle file = platform::FileOpenRead(PathText(dir_ / "big").c_str());
  ASSERT_NE(file, nullptr);
  CTCPFunction endpoint;
  Drain peer(AttachToPeer(endpoint));
  EXPECT_EQ(SendFileStream(endpoint, 33, file, RecordNotify, RecordProgress), TCP_MESSAGE_SIZE);
  EXPECT_TRUE(endpoint.IsConnected());
  EXPECT_EQ(endpoint.SendFrame(7, nullptr, 0, 0, nullptr), TCP_OK);
  endpoint.Close();
  platform::FileClose(file);
  EXPECT_EQ(peer.Wait().size(), kFrameOverhead);  // only the frame sent afterwards
  EXPECT_TRUE(gProgress.empty());
}

// A receiving endpoint with its raw peer and the local file.
class ReceiveTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    peer_ = AttachToPeer(endpoint_);
    ASSERT_NE(peer_, platform::kInvalidSocket);
    file_ = platform::FileOpenWrite(PathText(dir_ / "in").c_str());
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    platform::FileClose(file_);
    CloseRaw(peer_);
  }
  Status Receive(const tdchar* spacePath = nullptr) {
    return ReceiveFileStream(endpoint_, file_, RecordNotify, &type_, &param_, spacePath,
                             RecordProgress);
  }
  // Closes the file (so its bytes are written out) and reads it back.
  Bytes Stored() {
    platform::FileClose(file_);
    file_ = nullptr;
    return ReadFile(dir_ / "in");
  }

  CTCPFunction endpoint_;
  platform::SocketHandle peer_ = platform::kInvalidSocket;
  platform::FileHandle file_ = nullptr;
  uint16_t type_ = 0;
  uint32_t param_ = 0;
};

TEST_F(ReceiveTest, StoresTheFileAndReportsTypeParamAndProgress) {
  const Bytes content = Pattern(500000);
  ASSERT_TRUE(SendAll(peer_, MakeFrame(33, 4242, content)));
  EXPECT_EQ(Receive(), TCP_OK);
  EXPECT_EQ(type_, 33);
  EXPECT_EQ(param_, 4242u);
  EXPECT_TRUE(endpoint_.IsConnected());
  EXPECT_EQ(Stored(), content);
  ASSERT_FALSE(gProgress.empty());
  EXPECT_EQ(gProgress.back().done, content.size());
  EXPECT_EQ(gProgress.back().total, content.size());
}

TEST_F(ReceiveTest, EmptyFrameReadsOnlyTheTrailer) {
  ASSERT_TRUE(SendAll(peer_, MakeFrame(33, 0, {})));
  EXPECT_EQ(Receive(), TCP_OK);
  EXPECT_TRUE(Stored().empty());
  EXPECT_TRUE(gProgress.empty());
}

// The header that ReceiveFrame left pending is used, and still covered by the CRC.
TEST_F(ReceiveTest, ContinuesWithTheHeaderLeftPendingByReceiveFrame) {
  const Bytes content = Pattern(5000);
  ASSERT_TRUE(SendAll(peer_, MakeFrame(33, 5000, content)));
  uint16_t type = 0;
  uint32_t length = 0, param = 0;
  ASSERT_EQ(endpoint_.ReceiveFrame(&type, nullptr, 0, &length, &param, nullptr), TCP_OK);
  ASSERT_NE(endpoint_.pendingHeader, nullptr);
  EXPECT_EQ(Receive(), TCP_OK);
  EXPECT_EQ(param_, 5000u);
  EXPECT_EQ(endpoint_.pendingHeader, nullptr);
  EXPECT_EQ(Stored(), content);
}

TEST_F(ReceiveTest, CorruptedLastByteGivesCrcStatusWithTheDataKept) {
  Bytes content = Pattern(300000);
  Bytes frame = MakeFrame(33, 0, content);
  frame[frame.size() - kFrameTrailerSize - 1] ^= 0x80;
  content.back() ^= 0x80;
  ASSERT_TRUE(SendAll(peer_, frame));
  EXPECT_EQ(Receive(), TCP_BAD_CRC);
  EXPECT_TRUE(endpoint_.IsConnected());
  EXPECT_EQ(endpoint_.pendingHeader, nullptr);
  EXPECT_EQ(Stored(), content);
}

TEST_F(ReceiveTest, SignalStopEndsAWaitingReceive) {
  const Bytes frame = MakeFrame(33, 0, Pattern(100000));
  ASSERT_TRUE(SendAll(peer_, Bytes(frame.begin(), frame.begin() + 50000)));
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    endpoint_.SignalStop();
  });
  const auto start = Clock::now();
  EXPECT_EQ(Receive(), TCP_STOPPED);
  stopper.join();
  EXPECT_LT(ElapsedMs(start), 2500);
  EXPECT_TRUE(endpoint_.IsConnected());
  EXPECT_EQ(Stored().size(), 50000u - kFrameHeaderSize);
}

TEST_F(ReceiveTest, PeerClosingMidPayloadGivesTheReceiveStatusAndClosesTheEndpoint) {
  const Bytes frame = MakeFrame(33, 0, Pattern(100000));
  ASSERT_TRUE(SendAll(peer_, Bytes(frame.begin(), frame.begin() + 60000)));
  CloseRaw(peer_);
  peer_ = platform::kInvalidSocket;
  EXPECT_EQ(Receive(), TCP_PEER_CLOSED);
  EXPECT_FALSE(endpoint_.IsConnected());
  ASSERT_FALSE(gNotified.empty());
  EXPECT_EQ(gNotified.back().text, "RecvCmd:Recv Data");
  EXPECT_EQ(Stored().size(), 60000u - kFrameHeaderSize);
}

TEST_F(ReceiveTest, PeerClosingBeforeTheHeaderLeavesNoPendingHeader) {
  ASSERT_TRUE(SendAll(peer_, Bytes{1, 2, 3}));
  CloseRaw(peer_);
  peer_ = platform::kInvalidSocket;
  EXPECT_EQ(Receive(), TCP_PEER_CLOSED);
  EXPECT_EQ(endpoint_.pendingHeader, nullptr);
  ASSERT_FALSE(gNotified.empty());
  EXPECT_EQ(gNotified.back().text, "RecvCmd:Recv PacketStart");
}

TEST_F(ReceiveTest, WithoutAConnectionNothingIsRead) {
  CTCPFunction unconnected;
  EXPECT_EQ(ReceiveFileStream(unconnected, file_, nullptr, &type_, nullptr, nullptr, nullptr),
            TCP_NOT_CONNECTED);
}

// A file that cannot take the bytes (here: open for reading only) ends the
// receive with a failure instead of a success for a file that is not there.
TEST_F(ReceiveTest, FailedWriteEndsWithFileStatusAndClosedConnection) {
  WriteFile(dir_ / "readonly", {});
  platform::FileHandle readOnly = platform::FileOpenRead(PathText(dir_ / "readonly").c_str());
  ASSERT_TRUE(SendAll(peer_, MakeFrame(33, 0, Pattern(1000))));
  EXPECT_EQ(ReceiveFileStream(endpoint_, readOnly, nullptr, &type_, nullptr, nullptr, nullptr),
            TCP_FILE_READ);
  EXPECT_FALSE(endpoint_.IsConnected());
  platform::FileClose(readOnly);
}

// A location whose free space the system cannot tell does not stop the file.
TEST_F(ReceiveTest, UnknownFreeSpaceSkipsTheCheck) {
  const Bytes content = Pattern(1000);
  ASSERT_TRUE(SendAll(peer_, MakeFrame(33, 0, content)));
  EXPECT_EQ(Receive(Text("no-such-folder-td").c_str()), TCP_OK);
  EXPECT_EQ(Stored(), content);
}

TEST(SpaceLocationTest, DropsOneLeadingBackslashAndCutsAtTheNext) {
  struct Case {
    const char* path;
    const char* location;
  };
  const Case cases[] = {
      {"C:\\Data\\part.nc", "C:"}, {"\\Storage\\part.nc", "Storage"},    {"\\\\server\\share", ""},
      {"part.nc", "part.nc"},      {"/tmp/a/part.nc", "/tmp/a/part.nc"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(SpaceLocation(Text(c.path).c_str()).c_str()), c.location) << c.path;
  }
  const tdstring longPath(1500, u'a');
  EXPECT_EQ(SpaceLocation(longPath.c_str()).size(), 1023u);
}

}  // namespace
}  // namespace td::test

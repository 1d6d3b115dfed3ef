#include "tests/tdhost/raw_client.h"

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace tdhost::test {

namespace fs = std::filesystem;
namespace p = td::platform;

namespace {

// Low byte first: 0x1234 becomes 34 12 00 00.
void Put32(Bytes* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> 8 * i));
}

// The top byte is cast before its shift, because a value of 0x80 or more shifted by 24 does not
// fit a signed int.
uint32_t Get32(const uint8_t* in) {
  return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// Bit by bit, so that the tests share no CRC code with the host.
uint32_t CrcBits(uint32_t crc, const uint8_t* data, size_t size) {
  // Inverting on entry and on exit makes the CRC of no bytes 0, and lets a result be passed back
  // in as crc to continue over more data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction yields all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied just for a set bit, without a branch.
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

}  // namespace

// A failed connection leaves the socket invalid, which connected() reports. The destructor calls
// SocketCleanup in either case, to match the SocketStartup made here.
RawClient::RawClient(uint16_t port, int waitMs) {
  p::SocketStartup();
  socket_ = p::CreateStreamSocket();
  if (socket_ == p::kInvalidSocket) return;
  p::SetSocketTimeouts(socket_, waitMs);
  if (p::Connect(socket_, p::LoopbackAddress(), port) != 0) {
    p::CloseSocket(socket_);
    socket_ = p::kInvalidSocket;
  }
}

RawClient::~RawClient() {
  if (socket_ != p::kInvalidSocket) p::CloseSocket(socket_);
  p::SocketCleanup();
}

// One send may take fewer bytes than it was given, so the loop goes on from where the last one
// stopped.
bool RawClient::Send(const Bytes& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    int n = p::Send(socket_, bytes.data() + at, static_cast<int>(bytes.size() - at));
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// The layout is length (4 bytes), type (2), two zero bytes, param (4), payload, CRC (4). The
// length counts the payload alone.
bool RawClient::SendFrame(uint16_t type, const Bytes& payload, uint32_t param, uint32_t crcXor) {
  Bytes frame;
  Put32(&frame, static_cast<uint32_t>(payload.size()));
  frame.push_back(static_cast<uint8_t>(type));
  frame.push_back(static_cast<uint8_t>(type >> 8));
  frame.push_back(0);
  frame.push_back(0);
  Put32(&frame, param);
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The CRC is computed before Put32 appends to the frame, so it covers header and payload but not
  // itself. A non-zero crcXor spoils it on purpose.
  Put32(&frame, Crc(frame) ^ crcXor);
  return Send(frame);
}

// After a false return the buffer still has n bytes, so its size does not tell how much arrived.
bool RawClient::Read(size_t n, Bytes* out) {
  out->resize(n);
  for (size_t at = 0; at < n;) {
    int got = p::Receive(socket_, out->data() + at, static_cast<int>(n - at));
    if (got <= 0) return false;
    at += static_cast<size_t>(got);
  }
  return true;
}

bool RawClient::ReadFrame(RawFrame* out) {
  Bytes header, rest;
  if (!Read(12, &header)) return false;
  out->length = Get32(header.data());
  out->type = static_cast<uint16_t>(header[4] | header[5] << 8);
  out->param = Get32(header.data() + 8);
  // Payload and trailer are read in one go; the trailer is the last four bytes of rest.
  if (!Read(out->length + 4u, &rest)) return false;
  out->payload.assign(rest.begin(), rest.end() - 4);
  Bytes covered = header;
  covered.insert(covered.end(), out->payload.begin(), out->payload.end());
  // A wrong CRC is recorded in crcOk but does not make the read fail; callers have to check it
  // themselves.
  out->crcOk = Get32(rest.data() + out->length) == Crc(covered);
  return true;
}

bool RawClient::Closed() {
  uint8_t c;
  // Zero means an orderly close. A timeout or a reset gives a negative value and so false, and a
  // byte that does arrive is consumed and also gives false.
  return p::Receive(socket_, &c, 1) == 0;
}

bool RawClient::ReadToClose(Bytes* out) {
  out->clear();
  uint8_t chunk[4096];
  for (;;) {
    int got = p::Receive(socket_, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) return false;
    out->insert(out->end(), chunk, chunk + got);
  }
}

Bytes Utf16(const std::u16string& text, bool terminate) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminate) out.insert(out.end(), {0, 0});
  return out;
}

uint32_t Crc(const Bytes& bytes) { return CrcBits(0, bytes.data(), bytes.size()); }

// The standard fixes the output of mt19937, so the same size and seed give the same bytes
// everywhere. Tests can therefore rebuild the expected content instead of keeping it.
Bytes Pattern(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random());
  return out;
}

// A file that cannot be opened reads as empty.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void FileHostTest::SetUp() {
  std::random_device random;
  dir_ = fs::temp_directory_path() / ("tdhost-files-test-" + std::to_string(random()));
  HostOptions options;
  // Port 0 lets the system pick a free one; port() returns the one it picked.
  options.port = 0;
  options.files.directory = dir_.string();
  // Short, so that the test of the bounded wait is quick.
  options.files.acceptWaitMs = 2000;
  host_ = std::make_unique<CHost>(options);
  ASSERT_EQ(host_->Start(), 0);
  command_ = std::make_unique<RawClient>(port());
  ASSERT_TRUE(command_->connected());
}

void FileHostTest::TearDown() {
  // The client goes before the host it is connected to. The removal below takes an error code so
  // that a failure there does not throw out of the tear-down.
  command_.reset();
  if (host_) host_->Stop();
  host_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string FileHostTest::SettledStats() {
  // 200 rounds of 20 ms are about 4 s, longer than the 2 s a transfer port waits, so a port nobody
  // used also settles within the loop.
  for (int i = 0; i < 200; ++i) {
    std::string stats = Control("file-stats");
    if (stats.find(" open=0 ") != std::string::npos) return stats;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Control("file-stats");
}

SetUpReply FileHostTest::SetUpTransfer(uint16_t type, const std::u16string& remote) {
  SetUpReply r;
  RawFrame f;
  EXPECT_TRUE(command_->SendFrame(type, Utf16(remote), 0x1234));
  EXPECT_TRUE(command_->ReadFrame(&f));
  EXPECT_TRUE(f.crcOk);
  EXPECT_EQ(f.length, 0u);
  r.type = f.type;
  r.param = f.param;
  return r;
}

// Returns -2 when the set-up is refused and -1 when the transfer connection gives no answer;
// otherwise the host's result, with 0 for success.
long FileHostTest::Upload(const std::u16string& remote, const Bytes& content) {
  SetUpReply r = SetUpTransfer(32, remote);
  EXPECT_EQ(r.type, 32);
  EXPECT_EQ(r.code(), 0u);
  if (r.code() != 0) return -2;
  RawClient transfer(r.port());
  EXPECT_TRUE(transfer.connected());
  transfer.SendFrame(33, content, 0);
  Bytes header;
  // The answer is not read with ReadFrame: on an error the length field holds the result, and
  // ReadFrame would wait for that many payload bytes.
  if (!transfer.Read(12, &header)) return -1;
  uint32_t result = Get32(header.data());
  if (result == 0) {
    Bytes trailer;
    EXPECT_TRUE(transfer.Read(4, &trailer));
    EXPECT_EQ(Get32(trailer.data()), Crc(header)) << "a success answer is a whole empty frame";
  }
  EXPECT_TRUE(transfer.Closed());
  return result;
}

bool FileHostTest::Download(const std::u16string& remote, Bytes* content) {
  SetUpReply r = SetUpTransfer(33, remote);
  EXPECT_EQ(r.type, 33);
  EXPECT_EQ(r.code(), 0u);
  if (r.code() != 0) return false;
  RawClient transfer(r.port());
  Bytes header, rest;
  if (!transfer.Read(12, &header)) return false;
  uint32_t length = Get32(header.data());
  EXPECT_EQ(header[4] | header[5] << 8, 33);
  EXPECT_EQ(Get32(header.data() + 8), length) << "param: the file's total size";
  // On a download connection, a frame of type 32 with param 1 tells the host to go ahead after its
  // header, and one with param 0 reports that the file has arrived.
  transfer.SendFrame(32, {}, 1);
  if (!transfer.Read(length + 4u, &rest)) return false;
  content->assign(rest.begin(), rest.end() - 4);
  Bytes covered = header;
  covered.insert(covered.end(), content->begin(), content->end());
  EXPECT_EQ(Get32(rest.data() + length), Crc(covered));
  transfer.SendFrame(32, {}, 0);
  // HasFailure covers the whole test so far, so an earlier failure also makes this false.
  return !::testing::Test::HasFailure();
}

RawFrame FileHostTest::Query(uint16_t type, const std::u16string& remote) {
  RawClient query(port());
  RawFrame f;
  EXPECT_TRUE(query.SendFrame(type, Utf16(remote), 0));
  EXPECT_TRUE(query.ReadFrame(&f));
  EXPECT_TRUE(f.crcOk);
  EXPECT_TRUE(query.Closed()) << "a query's connection ends with its answer";
  return f;
}

}  // namespace tdhost::test

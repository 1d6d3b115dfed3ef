// A file beyond 2 GiB (sparse, with written bytes at its end) through the
// streamed frame on loopback: its size is measured with 64 bits, and the
// receiver's CRC check over every byte passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "files.h"
#include "filexfer/stream.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kTwoGiB = uint64_t{1} << 31;
// The written tail starts at offset 2^31, so the frame's length is 2147483648 + 100000 =
// 2147583648: too large for a signed 32-bit integer, but still within the unsigned 32-bit length
// field.
constexpr size_t kTail = 100000;

uint32_t gLastDone = 0, gLastTotal = 0;
// Keeps only the latest report. Only the sender is given this function, and the sender runs on the
// test's own thread.
void Record(CTCPFunction*, uint32_t done, uint32_t total) {
  gLastDone = done;
  gLastTotal = total;
}

TEST(LargeFileTest, FileBeyondTwoGigabytesTravelsWithItsCrcChecked) {
  TempDir dir;
  const fs::path path = dir / "large";
  WriteFile(path, {});
  fs::resize_file(path, kTwoGiB);
  {
    // Opening for both reading and writing keeps the file's size; opening for writing alone would
    // truncate it.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(kTwoGiB));
    const Bytes tail = Pattern(kTail);
    out.write(reinterpret_cast<const char*>(tail.data()), kTail);
  }
  const uint64_t size = kTwoGiB + kTail;
  ASSERT_EQ(fs::file_size(path), size);

  CTCPFunction sender, receiver;
  ASSERT_EQ(receiver.Attach(AttachToPeer(sender)), TCP_OK);
  platform::FileHandle in = platform::FileOpenRead(PathText(path).c_str());
  platform::FileHandle out = platform::FileOpenWrite(Text("/dev/null").c_str());
  ASSERT_TRUE(in && out);

  Status received = 0xFFFF;
  uint16_t type = 0;
  uint32_t length = 0;
  // The receiver needs a thread of its own: the sender blocks once the loopback buffers are full,
  // so one thread doing both in turn would hang.
  std::thread peer([&] {
    FrameHeader header;
    if (ReceivePendingHeader(receiver, nullptr, &header) == TCP_OK) length = header.length;
    received = ReceiveFileStream(receiver, out, nullptr, &type, nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(SendFileStream(sender, 33, in, nullptr, Record), TCP_OK);
  // The thread writes received and length, so they may be read only after the join.
  peer.join();
  EXPECT_EQ(received, TCP_OK);
  EXPECT_EQ(length, size);
  EXPECT_EQ(gLastDone, size);
  EXPECT_EQ(gLastTotal, size);
  platform::FileClose(in);
  platform::FileClose(out);
}

}  // namespace
}  // namespace td::test

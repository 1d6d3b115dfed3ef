// The receiver's free-space check on a real small volume (a 256 KiB tmpfs
// that tests/filexfer/with-small-volume mounts for this test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "files.h"
#include "filexfer/setup.h"
#include "filexfer/stream.h"
#include "host.h"
#include "transport/frame.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

// The small volume, or an empty path when the test runs without it.
fs::path SmallVolume() {
  const char* dir = std::getenv("TD_SMALL_VOLUME");
  return dir ? fs::path(dir) : fs::path();
}

// Twice the 256 KiB volume, so this content cannot fit even when the volume holds nothing else.
constexpr size_t kMoreThanTheVolume = 512 * 1024;

TEST(FreeSpaceTest, FrameLargerThanTheFreeSpaceIsRefusedWithTheHeaderPending) {
  const fs::path volume = SmallVolume();
  // Without the variable the test fails rather than skips, and it stops here because an empty path
  // would turn volume / "in" into a file in the current directory.
  ASSERT_FALSE(volume.empty()) << "run through tests/filexfer/with-small-volume";
  CTCPFunction endpoint;
  platform::SocketHandle peer = AttachToPeer(endpoint);
  const Bytes content = Pattern(kMoreThanTheVolume);
  const Bytes frame = MakeFrame(33, 0, content);
  // Sending needs its own thread: SendAll may block once the socket buffers are full, and nothing
  // reads the payload until ReceiveFrame further down.
  std::thread sender([&] { SendAll(peer, frame); });

  platform::FileHandle file = platform::FileOpenWrite(PathText(volume / "in").c_str());
  ASSERT_NE(file, nullptr);
  uint16_t type = 0;
  // This path is what turns the free-space check on; the last test passes null in its place and
  // gets a failed write instead.
  const tdstring space = PathText(volume / "in");
  EXPECT_EQ(ReceiveFileStream(endpoint, file, nullptr, &type, nullptr, space.c_str(), nullptr),
            TCP_FAULT);
  // The type is reported even on refusal, since the header had to be read to learn the frame's
  // size.
  EXPECT_EQ(type, 33);
  ASSERT_NE(endpoint.pendingHeader, nullptr);
  EXPECT_TRUE(endpoint.IsConnected());
  platform::FileClose(file);
  EXPECT_EQ(fs::file_size(volume / "in"), 0u);

  // Not a payload byte was taken: the whole frame is still there to read.
  Bytes all(content.size());
  // The refused header is still held by the endpoint, so this call takes the same frame from its
  // first payload byte, and draining it lets the sender finish before the join.
  uint32_t length = 0;
  EXPECT_EQ(endpoint.ReceiveFrame(&type, all.data(), static_cast<uint32_t>(all.size()), &length,
                                  nullptr, nullptr),
            TCP_OK);
  EXPECT_EQ(all, content);
  sender.join();
  CloseRaw(peer);
}

TEST(FreeSpaceTest, DownloadOntoAFullVolumeEndsWithFaultAndAnEmptyLocalFile) {
  const fs::path volume = SmallVolume();
  ASSERT_FALSE(volume.empty()) << "run through tests/filexfer/with-small-volume";
  FileHost host;
  host.Put("big", Pattern(kMoreThanTheVolume));
  CTCPFunctionClient command;
  ASSERT_EQ(command.Connect("127.0.0.1", host.port()), TCP_OK);
  CTCPFileDownloadClient* t =
      StartDownload(command, PathText(volume / "big").c_str(), Text("big").c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WaitTransfer(t));
  EXPECT_EQ(t->result, TCP_FAULT);
  // The result is read before this call, as the transfer must not be used after it.
  DestroyTransfer(t);
  EXPECT_TRUE(fs::exists(volume / "big"));
  EXPECT_EQ(fs::file_size(volume / "big"), 0u);
  EXPECT_EQ(host.Acknowledged(), 0);
  command.Close();
}

// Without the check a full volume shows as a failed write, never as success.
TEST(FreeSpaceTest, WritesBeyondTheVolumeFailTheReceive) {
  const fs::path volume = SmallVolume();
  ASSERT_FALSE(volume.empty()) << "run through tests/filexfer/with-small-volume";
  CTCPFunction endpoint;
  platform::SocketHandle peer = AttachToPeer(endpoint);
  const Bytes frame = MakeFrame(33, 0, Pattern(kMoreThanTheVolume));
  std::thread sender([&] { SendAll(peer, frame); });
  platform::FileHandle file = platform::FileOpenWrite(PathText(volume / "nocheck").c_str());
  ASSERT_NE(file, nullptr);
  uint16_t type = 0;
  EXPECT_EQ(ReceiveFileStream(endpoint, file, nullptr, &type, nullptr, nullptr, nullptr),
            TCP_FILE_READ);
  // Unlike a refusal up front, a write that fails midway costs the connection.
  EXPECT_FALSE(endpoint.IsConnected());
  platform::FileClose(file);
  // Nobody drains the rest of this frame, so the socket is closed before the join, not after it as
  // in the first test.
  CloseRaw(peer);
  sender.join();
}

}  // namespace
}  // namespace td::test

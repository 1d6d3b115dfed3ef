// Files go up and come back down byte for byte; set-ups, queries and the
// requests 48 and 49 answer as the host documents.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/tdhost/raw_client.h"

namespace tdhost::test {
namespace {

namespace fs = std::filesystem;

// Seeding each pattern with its size gives the files different contents. The sizes also choose the
// edge cases: 0 bytes, one short payload, and 600 * 1024 + 7 = 614407 bytes, which leaves an odd
// tail after the last full chunk.
TEST_F(FileHostTest, UploadsAndDownloadsKeepEveryByte) {
  struct Case {
    const char16_t* remote;
    const char* local;
    size_t size;
  };
  // Empty, small, and more than one chunk of the host's stream.
  const Case cases[] = {
      {u"\\DiskC\\NcFiles\\empty.nc", "DiskC/NcFiles/empty.nc", 0},
      {u"\\DiskC\\NcFiles\\part.nc", "DiskC/NcFiles/part.nc", 100},
      {u"C:\\Data\\big.bin", "C/Data/big.bin", 600 * 1024 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    Bytes content = Pattern(c.size, static_cast<uint32_t>(c.size));
    EXPECT_EQ(Upload(c.remote, content), 0);
    EXPECT_EQ(ReadFile(dir_ / c.local), content);
    Bytes back;
    EXPECT_TRUE(Download(c.remote, &back));
    EXPECT_EQ(back, content);
    // The answers to 2, 3 and 4 come back in the param field: 1 for a file, then its size, then
    // the CRC-32 of its bytes.
    EXPECT_EQ(Query(2, c.remote).param, 1u);
    EXPECT_EQ(Query(3, c.remote).param, c.size);
    EXPECT_EQ(Query(4, c.remote).param, Crc(content));
  }
  // An upload over an existing file replaces it whole.
  EXPECT_EQ(Upload(u"\\DiskC\\NcFiles\\part.nc", Pattern(5, 9)), 0);
  // The file held 100 bytes from the loop above; a write that did not truncate would leave 95 old
  // ones behind the five new ones.
  EXPECT_EQ(ReadFile(dir_ / "DiskC/NcFiles/part.nc"), Pattern(5, 9));
  // Three uploads in the loop and the replacement make 4. The nine queries count as neither
  // uploads nor downloads.
  EXPECT_EQ(SettledStats(), "ok uploads=4 downloads=3 failed=0 open=0 offers=0");
}

TEST_F(FileHostTest, RefusesDownloadsOfWhatIsNoFile) {
  fs::create_directories(dir_ / "DiskC");
  // Type 33 sets up a download and 32 an upload. A missing path and a directory get the same code
  // 2 for a download, while writing to a directory has its own code 3.
  EXPECT_EQ(SetUpTransfer(33, u"\\DiskC\\missing.nc").code(), 2u);
  EXPECT_EQ(SetUpTransfer(33, u"\\DiskC").code(), 2u);
  EXPECT_EQ(SetUpTransfer(32, u"\\DiskC").code(), 3u) << "a directory cannot be written";
  // The command connection goes on serving.
  EXPECT_EQ(Upload(u"\\DiskC\\x.nc", Pattern(3, 3)), 0);
}

TEST_F(FileHostTest, AnswersQueriesOnFreshConnections) {
  WriteFile(dir_ / "DiskC" / "five.nc", Bytes{1, 2, 3, 4, 5});
  struct Case {
    uint16_t type;
    const char16_t* remote;
    uint32_t answer;
  };
  const Case cases[] = {
      {2, u"\\DiskC\\five.nc", 1},
      {2, u"\\DiskC", 2},
      {2, u"\\DiskC\\none.nc", 0},
      {3, u"\\DiskC\\five.nc", 5},
      {3, u"\\DiskC", 0xFFFFFFFF},
      {3, u"\\DiskC\\none.nc", 0xFFFFFFFF},
      {4, u"\\DiskC\\five.nc", Crc({1, 2, 3, 4, 5})},
      {4, u"\\DiskC\\none.nc", 0},
  };
  for (const Case& c : cases) {
    RawFrame f = Query(c.type, c.remote);
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.length, 0u);
    EXPECT_EQ(f.param, c.answer) << "type " << c.type;
  }
}

TEST_F(FileHostTest, HandsOutOfferedPathsThrough48And49) {
  RawFrame f;
  auto ask = [&](uint16_t type, uint32_t value) {
    ASSERT_TRUE(command_->SendFrame(type, {}, value));
    ASSERT_TRUE(command_->ReadFrame(&f));
    EXPECT_TRUE(f.crcOk);
    EXPECT_EQ(f.type, type);
  };
  ask(48, 77);
  EXPECT_EQ(f.param, 0u);
  ask(49, 5);
  EXPECT_NE(f.param, 0u) << "nothing offered";
  EXPECT_EQ(f.length, 0u);

  EXPECT_EQ(Control("file-offer \\DiskC\\NcFiles\\first one.nc"), "ok offers=1");
  EXPECT_EQ(Control("file-offer C:\\second.nc"), "ok offers=2");
  ask(48, 0);
  EXPECT_EQ(f.param, 2u);
  ask(49, 0);
  EXPECT_EQ(f.param, 0u);
  EXPECT_EQ(f.payload, Utf16(u"\\DiskC\\NcFiles\\first one.nc", true));
  ask(48, 0);
  EXPECT_EQ(f.param, 1u);
  ask(49, 0);
  EXPECT_EQ(f.payload, Utf16(u"C:\\second.nc", true));
  ask(49, 0);
  EXPECT_NE(f.param, 0u);
  EXPECT_EQ(Control("file-offer"),
            "error file-offer PATH (printable ASCII, at most 1023 characters)");
}

TEST_F(FileHostTest, ATransferPortWaitsForItsConnectionOnlyAWhile) {
  // The reply already names an open port, but nobody connects to it. The statistics count it as
  // open while it waits, and when the wait runs out it counts as neither an upload nor a failure.
  SetUpReply r = SetUpTransfer(32, u"\\late.nc");
  ASSERT_EQ(r.code(), 0u);
  EXPECT_EQ(Control("file-stats"), "ok uploads=0 downloads=0 failed=0 open=1 offers=0");
  // The fixture's wait is 2 s; the port is closed afterwards.
  EXPECT_EQ(SettledStats(), "ok uploads=0 downloads=0 failed=0 open=0 offers=0");
  RawClient late(r.port());
  EXPECT_FALSE(late.connected());
  // Two transfers at once, each on its own port.
  SetUpReply a = SetUpTransfer(32, u"\\a.nc"), b = SetUpTransfer(32, u"\\b.nc");
  ASSERT_NE(a.port(), b.port());
  RawClient ta(a.port()), tb(b.port());
  // The sends run in the reverse order of the set-ups, and the two contents differ in size and
  // seed, so bytes that reached the wrong file would show.
  tb.SendFrame(33, Pattern(10, 2), 0);
  ta.SendFrame(33, Pattern(20, 1), 0);
  RawFrame fa, fb;
  EXPECT_TRUE(ta.ReadFrame(&fa));
  EXPECT_TRUE(tb.ReadFrame(&fb));
  EXPECT_EQ(fa.length, 0u);
  EXPECT_EQ(fb.length, 0u);
  EXPECT_EQ(ReadFile(dir_ / "a.nc"), Pattern(20, 1));
  EXPECT_EQ(ReadFile(dir_ / "b.nc"), Pattern(10, 2));
}

TEST_F(FileHostTest, AnUploadFrameOfAnotherTypeIsAnsweredBadType) {
  SetUpReply r = SetUpTransfer(32, u"\\t.nc");
  RawClient transfer(r.port());
  // An upload port expects a frame of type 33; this one is well formed but of type 16.
  transfer.SendFrame(16, Pattern(8, 8), 0);
  Bytes header;
  // Just the twelve header bytes are read, because an error answer has no trailer. The result sits
  // where the length normally stands, and Closed shows that nothing follows it.
  ASSERT_TRUE(transfer.Read(12, &header));
  EXPECT_EQ(header[0] | header[1] << 8, 0x8000);
  EXPECT_TRUE(transfer.Closed());
}

TEST_F(FileHostTest, LogsSetUpsAndQueries) {
  EXPECT_EQ(Upload(u"\\DiskC\\l.nc", Pattern(4, 4)), 0);
  Query(3, u"\\DiskC\\l.nc");
  SetUpTransfer(33, u"\\..\\x");
  std::string log = Control("file-log get");
  // The leading space ties the match to the start of an entry: without it, "3:0x0:" would also
  // match the end of "33:0x0:". The 0x1234 is the param that SetUpTransfer sends with its set-ups.
  EXPECT_NE(log.find(" 32:0x1234:1:port="), std::string::npos) << log;
  EXPECT_NE(log.find(":upload,length=4,result=0x0:\\DiskC\\l.nc"), std::string::npos) << log;
  EXPECT_NE(log.find(" 3:0x0:"), std::string::npos) << log;
  EXPECT_NE(log.find(":answer=0x4:\\DiskC\\l.nc"), std::string::npos) << log;
  EXPECT_NE(log.find(" 33:0x1234:1:refused=1"), std::string::npos) << log;
  EXPECT_EQ(Control("file-log clear"), "ok");
  EXPECT_EQ(Control("file-log get"), "ok");
}

// Without a directory the host makes a temporary one at its first file
// request and removes it when it stops.
TEST(FileHostDefault, KeepsFilesInATemporaryDirectoryUntilStopped) {
  HostOptions options;
  options.port = 0;
  CHost host(options);
  ASSERT_EQ(host.Start(), 0);
  {
    RawClient command(static_cast<uint16_t>(host.port()));
    RawFrame f;
    ASSERT_TRUE(command.SendFrame(32, Utf16(u"\\DiskC\\t.nc"), 0));
    ASSERT_TRUE(command.ReadFrame(&f));
    ASSERT_EQ(f.param & 0xFF, 0u);
    // The set-up answer packs two values into param: the code in the low byte and the port in the
    // upper 16 bits. 0xC0010000, for example, means code 0 and port 49153.
    RawClient transfer(static_cast<uint16_t>(f.param >> 16));
    ASSERT_TRUE(transfer.SendFrame(33, Pattern(30, 4), 0));
    ASSERT_TRUE(transfer.ReadFrame(&f));
    EXPECT_EQ(f.length, 0u);
  }
  // The directory has to be asked for after the upload, because it comes into being with the first
  // file request, and before Stop, which removes it.
  fs::path root = host.FilesRoot();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(host.Control("file-dir"), "ok " + root.u8string());
  EXPECT_EQ(ReadFile(root / "DiskC" / "t.nc"), Pattern(30, 4));
  host.Stop();
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace tdhost::test

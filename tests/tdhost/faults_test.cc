// Each fault of the file transfer service once, as a client sees it.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/tdhost/raw_client.h"

namespace tdhost::test {
namespace {

namespace fs = std::filesystem;

class FileFaultTest : public FileHostTest {
 protected:
  // A download of `remote`: the header, then after the go frame `count`
  // bytes, or (count 0) everything up to the host's close.
  void Fetch(const std::u16string& remote, Bytes* header, Bytes* rest, size_t count = 0) {
    // Type 33 sets up a download and 32 an upload. The reply names the port of a separate
    // connection that carries the file.
    SetUpReply r = SetUpTransfer(33, remote);
    ASSERT_EQ(r.code(), 0u);
    RawClient transfer(r.port());
    // The 12-byte header arrives before the go frame is sent. The ASSERT macros need a function
    // returning void, so the results leave through pointers.
    ASSERT_TRUE(transfer.Read(12, header));
    ASSERT_TRUE(transfer.SendFrame(32, {}, 1));
    if (count)
      ASSERT_TRUE(transfer.Read(count, rest));
    else
      ASSERT_TRUE(transfer.ReadToClose(rest)) << "the host closes without the file received frame";
  }

  static Bytes Head(const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<long>(n));
  }
};

TEST_F(FileFaultTest, RefusesASetUp) {
  EXPECT_EQ(Control("file-fault refuse once"), "ok");
  // Without a number, refuse answers with code 0xFF. The second fault line below chooses 7
  // instead.
  EXPECT_EQ(SetUpTransfer(32, u"\\a.nc").code(), 0xFFu);
  EXPECT_FALSE(fs::exists(dir_ / "a.nc")) << "a refused upload creates nothing";
  EXPECT_EQ(Control("file-fault refuse 7 once"), "ok");
  SetUpReply r = SetUpTransfer(33, u"\\a.nc");
  EXPECT_EQ(r.type, 33);
  EXPECT_EQ(r.code(), 7u);
  EXPECT_EQ(Upload(u"\\a.nc", Pattern(9, 9)), 0) << "a one-time fault is gone";
}

TEST_F(FileFaultTest, CorruptsOnePayloadByteEachWay) {
  Bytes content = Pattern(100, 5);
  WriteFile(dir_ / "c.nc", content);
  EXPECT_EQ(Control("file-fault corrupt once"), "ok");
  Bytes header, rest;
  // 100 bytes of content and the 4-byte CRC trailer.
  Fetch(u"\\c.nc", &header, &rest, 104);
  Bytes expected = content;
  // Without a position the fault hits the last byte. Only its lowest bit changes.
  expected.back() ^= 1;
  EXPECT_EQ(Bytes(rest.begin(), rest.end() - 4), expected) << "the last byte flipped";
  Bytes original = header;
  original.insert(original.end(), content.begin(), content.end());
  // The CRC runs over the header followed by the content. The host computes it from the unaltered
  // bytes, so a client checking what it received finds a mismatch.
  EXPECT_EQ(Le32(rest, 100), Crc(original)) << "the trailer is that of the true bytes";

  EXPECT_EQ(Control("file-fault corrupt 3 once"), "ok");
  EXPECT_EQ(Upload(u"\\up.nc", content), 0x6000);
  expected = content;
  // Positions count from zero, so 3 means the fourth byte.
  expected[3] ^= 1;
  EXPECT_EQ(ReadFile(dir_ / "up.nc"), expected) << "the received data stays";
}

TEST_F(FileFaultTest, ClosesInTheMiddleOfAFile) {
  WriteFile(dir_ / "c.nc", Pattern(100, 6));
  EXPECT_EQ(Control("file-fault cut 40 once"), "ok");
  Bytes header, rest;
  Fetch(u"\\c.nc", &header, &rest);
  // The header still promises all 100 bytes, so a client can tell that the 40 it received are not
  // the whole file.
  EXPECT_EQ(Le32(header, 0), 100u);
  EXPECT_EQ(rest, Head(Pattern(100, 6), 40));

  EXPECT_EQ(Control("file-fault cut once"), "ok");
  EXPECT_EQ(Upload(u"\\up.nc", Pattern(100, 7)), -1) << "no answer, the connection closed";
  // Without a number the cut comes at half the length, here 50 of 100 bytes.
  EXPECT_EQ(ReadFile(dir_ / "up.nc"), Head(Pattern(100, 7), 50));
  // The cut download and the cut upload each count as failed, and neither as completed.
  EXPECT_EQ(SettledStats(), "ok uploads=0 downloads=0 failed=2 open=0 offers=0");
}

TEST_F(FileFaultTest, SendsSlowly) {
  Bytes content = Pattern(5000, 8);
  WriteFile(dir_ / "s.nc", content);
  EXPECT_EQ(Control("file-fault slow 20000 once"), "ok");
  auto start = std::chrono::steady_clock::now();
  Bytes back;
  EXPECT_TRUE(Download(u"\\s.nc", &back));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start);
  EXPECT_EQ(back, content);
  EXPECT_GE(ms.count(), 200) << "5000 bytes at 20000 bytes per second";
}

TEST_F(FileFaultTest, AnnouncesLessFreeSpace) {
  // Set without "once", so it covers both uploads below and lasts until file-clear.
  EXPECT_EQ(Control("file-fault space 50"), "ok");
  EXPECT_EQ(Upload(u"\\big.nc", Pattern(100, 1)), 4);
  EXPECT_EQ(ReadFile(dir_ / "big.nc").size(), 0u) << "nothing written";
  // Exactly as many bytes as the announced space still fit.
  EXPECT_EQ(Upload(u"\\small.nc", Pattern(50, 2)), 0);
  EXPECT_EQ(ReadFile(dir_ / "small.nc"), Pattern(50, 2));
  EXPECT_EQ(Control("file-clear"), "ok");
  EXPECT_EQ(Upload(u"\\big.nc", Pattern(100, 1)), 0);
}

TEST_F(FileFaultTest, AnnouncesAnotherLength) {
  Bytes content = Pattern(100, 3);
  WriteFile(dir_ / "a.nc", content);
  // More than the file: the header says so, the file's bytes follow, then the close.
  EXPECT_EQ(Control("file-fault announce 5000 once"), "ok");
  Bytes header, rest;
  Fetch(u"\\a.nc", &header, &rest);
  EXPECT_EQ(Le32(header, 0), 5000u);
  // The length stands in the header twice, in its first and third words, and the fault changes
  // both.
  EXPECT_EQ(Le32(header, 8), 5000u);
  // Equality also shows that no CRC trailer follows the content before the close.
  EXPECT_EQ(rest, content);
  // Less: a whole, consistent frame of the file's first bytes.
  EXPECT_EQ(Control("file-fault announce 10 once"), "ok");
  Bytes back;
  EXPECT_TRUE(Download(u"\\a.nc", &back));
  EXPECT_EQ(back, Head(content, 10));
}

TEST_F(FileFaultTest, FillsTheAnswerTo49WithoutTerminator) {
  EXPECT_EQ(Control("file-offer \\DiskC\\x.nc"), "ok offers=1");
  EXPECT_EQ(Control("file-fault unterminated once"), "ok");
  ASSERT_TRUE(command_->SendFrame(49, {}, 0));
  RawFrame f;
  ASSERT_TRUE(command_->ReadFrame(&f));
  EXPECT_EQ(f.param, 0u);
  // 2048 bytes are room for 1024 UTF-16 units.
  ASSERT_EQ(f.length, 2048u);
  Bytes path = Utf16(u"\\DiskC\\x.nc");
  EXPECT_EQ(Head(f.payload, path.size()), path) << "the offer comes first";
  // Steps by whole units. The upper byte of an ASCII character is zero, so a search for single
  // zero bytes would stop within the path itself.
  for (size_t i = 0; i < f.payload.size(); i += 2)
    ASSERT_FALSE(f.payload[i] == 0 && f.payload[i + 1] == 0) << "a terminator at byte " << i;
}

TEST_F(FileFaultTest, AnswersAQueryWithTheWrongType) {
  EXPECT_EQ(Control("file-fault wrong-type once"), "ok");
  // Only the first answer carries 3 in place of the type asked for. The repeated query shows that
  // the fault is spent.
  EXPECT_EQ(Query(2, u"\\x.nc").type, 3);
  EXPECT_EQ(Query(2, u"\\x.nc").type, 2);
}

TEST_F(FileFaultTest, RejectsMalformedFaultLines) {
  // refuse takes a code from 1 to 255, so 0 and 256 lie just outside. The last row has a valid
  // position followed by a word other than "once".
  for (const char* line : {"file-fault", "file-fault bogus", "file-fault slow", "file-fault slow 0",
                           "file-fault refuse 0", "file-fault refuse 256", "file-fault space x",
                           "file-fault cut 5 twice"})
    EXPECT_EQ(Control(line).rfind("error ", 0), 0u) << line;
}

}  // namespace
}  // namespace tdhost::test

// What upload, download and query-file show and accept without a host: the
// progress line, its redraw pace, the words for results and the command lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/tdctl/progress.h"
#include "tools/tdctl/transfer_request.h"

namespace tdctl {
namespace {

// One MiB is 1048576 bytes, so a plain int holds the shift before it widens to 64 bits.
constexpr uint64_t kMiB = 1 << 20;
// One byte less than 4 GiB, so at one decimal it rounds up to "4.0 GiB".
constexpr uint64_t kLargest = 0xFFFFFFFFull;  // the wire's largest file
constexpr TransferDirection kUp = TransferDirection::kUpload;
constexpr TransferDirection kDown = TransferDirection::kDownload;

TEST(Progress, SizesInPowersOf1024) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1.0 MiB"},
      {kMiB * 256, "256.0 MiB"},
      {kLargest, "4.0 GiB"},
      {uint64_t{1} << 50, "1.0 PiB"},
      {~uint64_t{0}, "16.0 EiB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(Progress, LinesForEachStateAndWidth) {
  struct Case {
    const char* what;
    ProgressSample sample;
    int columns;
    const char* line;
  };
  const Case cases[] = {
      {"0 of 0 is complete",
       {0, 0, 0},
       60,
       "[######################] 0 B / 0 B  100%  -- B/s  0:00 left"},
      {"nothing moved yet: rate and time unknown",
       {0, kMiB, 5},
       40,
       "0 B / 1.0 MiB    0%  -- B/s  --:-- left"},
      {"too early for a rate", {kMiB / 2, kMiB, 0.1}, 40, "512.0 KiB / 1.0 MiB   50%  -- B/s"},
      {"half way",
       {kMiB / 2, kMiB, 1},
       80,
       "[#############--------------] 512.0 KiB / 1.0 MiB   50%  512.0 KiB/s  0:01 left"},
      {"done", {kMiB, kMiB, 2}, 60, "1.0 MiB / 1.0 MiB  100%  512.0 KiB/s  0:00 left"},
      {"largest file",
       {kLargest, kLargest, 100},
       60,
       "[##########] 4.0 GiB / 4.0 GiB  100%  41.0 MiB/s  0:00 left"},
      {"one byte short of a huge total is not 100%",
       {uint64_t{1} << 40, (uint64_t{1} << 40) + 1, 3600},
       30,
       "1.0 TiB / 1.0 TiB   99%"},
      {"more than the total announced", {2 * kMiB, kMiB, 1}, 30, "2.0 MiB / 1.0 MiB  100%"},
      {"hours left",
       {kMiB, 3601 * kMiB, 1},
       80,
       "[----------------------------] 1.0 MiB / 3.5 GiB    0%  1.0 MiB/s  1:00:00 left"},
      {"too slow to say",
       {10, 1000 * kMiB, 1000},
       80,
       "[-----------------------------------] 10 B / 1000.0 MiB    0%  0 B/s  >99h left"},
      {"narrow: the percent alone", {kMiB / 4, kMiB, 1}, 12, "25%"},
      {"narrower than the percent", {kMiB / 4, kMiB, 1}, 3, ""},
      {"no width", {kMiB / 4, kMiB, 1}, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.sample, c.columns), c.line) << c.what;
}

TEST(Progress, NeverWiderThanTheTerminalLessOne) {
  const ProgressSample samples[] = {{0, 0, 0},
                                    {1, kLargest, 0.5},
                                    {kLargest / 3, kLargest, 7},
                                    {~uint64_t{0} / 2, ~uint64_t{0}, 1}};
  for (const ProgressSample& s : samples)
    for (int columns = -1; columns <= 200; ++columns) {
      const std::string line = ProgressLine(s, columns);
      EXPECT_LE(static_cast<int>(line.size()), columns > 0 ? columns - 1 : 0)
          << columns << " columns: " << line;
      if (columns >= 6) {
        EXPECT_NE(line.find('%'), std::string::npos) << columns;
      }
    }
}

TEST(Progress, RedrawsAtMostOncePerInterval) {
  using std::chrono::milliseconds;
  CRedrawThrottle throttle(milliseconds(100));
  const CRedrawThrottle::Clock::time_point t0{};
  struct Step {
    int atMs;
    bool due;
  };
  // The first at once; then only when 100 ms have passed since the last one
  // that was drawn, not since the last question.
  const Step steps[] = {{1000, true},  {1000, false}, {1050, false}, {1099, false}, {1100, true},
                        {1150, false}, {1250, true},  {5000, true},  {5001, false}};
  for (const Step& s : steps) EXPECT_EQ(throttle.Due(t0 + milliseconds(s.atMs)), s.due) << s.atMs;
}

TEST(TransferWords, ResultsInWords) {
  struct Case {
    TransferDirection direction;
    uint32_t result;
    const char* words;
    const char* name;
  };
  const Case cases[] = {
      {kUp, 0, "done", ""},
      {kDown, 0, "done", ""},
      {kDown, 0x6000, "frame with a bad CRC (TCP_BAD_CRC)", "TCP_BAD_CRC"},
      {kUp, 0xC000, "the peer closed the connection (TCP_PEER_CLOSED)", "TCP_PEER_CLOSED"},
      {kUp, 8, "reading the local file failed (TCP_FILE_READ)", "TCP_FILE_READ"},
      {kUp, 17, "the host answered with result code 17 (0x0011)", ""},
      {kUp, 0xFFFF, "the host answered with result code 65535 (0xFFFF)", ""},
      {kDown, 0x1234, "status 0x1234", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransferResultWords(c.direction, c.result), c.words) << c.result;
    EXPECT_STREQ(TransferResultName(c.result), c.name) << c.result;
  }
}

TEST(TransferLines, UploadAndDownloadOperands) {
  // The longest LOCAL is one whose temporary name still fits the library.
  const std::string longPath(kMaxLocalPathUnits - kTemporarySuffixUnits, 'x');
  struct Case {
    TransferDirection direction;
    std::vector<std::string> operands;
    const char* error;  // the reason, or null when the line is good
    const char* local = "";
    const char* remote = "";
  };
  const Case cases[] = {
      {kUp, {"a.bin", "C:\\jobs\\a.bin"}, nullptr, "a.bin", "C:\\jobs\\a.bin"},
      {kDown, {"C:\\jobs\\b.nc", "b.nc"}, nullptr, "b.nc", "C:\\jobs\\b.nc"},
      {kDown, {"r", longPath.substr(1)}, nullptr, longPath.c_str() + 1, "r"},
      {kUp, {}, "upload takes LOCAL REMOTE, got 0 arguments (see tdctl help upload)"},
      {kUp, {"a"}, "upload takes LOCAL REMOTE, got 1 argument (see tdctl help upload)"},
      {kDown,
       {"a", "b", "c"},
       "download takes REMOTE LOCAL, got 3 arguments (see tdctl help download)"},
      {kUp, {"", "b"}, "LOCAL is empty"},
      {kDown, {"", "b"}, "REMOTE is empty"},
      {kUp, {"a", "\xC3"}, "REMOTE is not well-formed UTF-8"},
      {kDown,
       {"r", longPath},
       "LOCAL is 1005 UTF-16 characters long; a download's local path must be shorter than 1005 "
       "(room for its temporary name beside it)"},
  };
  for (const Case& c : cases) {
    TransferRequest r;
    std::string error;
    const bool ok = ParseTransfer(c.direction, c.operands, &r, &error);
    if (c.error) {
      EXPECT_FALSE(ok) << c.error;
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(r.local, c.local);
    EXPECT_EQ(r.remote, c.remote);
    EXPECT_EQ(r.localWide.size(), r.local.size());
  }
  // An upload's local path has no such limit of the library's.
  TransferRequest r;
  std::string error;
  EXPECT_TRUE(ParseTransfer(kUp, {longPath, "r"}, &r, &error)) << error;
  // Texts reach the library as UTF-16.
  ASSERT_TRUE(ParseTransfer(kUp, {"\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80"}, &r, &error));
  EXPECT_EQ(r.localWide, (tdtext{TDCHAR(0xE9), TDCHAR('t'), TDCHAR(0xE9)}));
  EXPECT_EQ(r.remoteWide, (tdtext{TDCHAR(0xD83D), TDCHAR(0xDE00)}));
}

TEST(TransferLines, DownloadsGoToATemporaryFileBesideLocal) {
  const std::string temporary = TemporaryBeside("C:\\jobs\\part.nc", 0x1a2b3c4d);
  EXPECT_EQ(temporary, "C:\\jobs\\part.nc.tdctl-1a2b3c4d.tmp");
  EXPECT_EQ(temporary.size(), std::string("C:\\jobs\\part.nc").size() + kTemporarySuffixUnits);
  EXPECT_EQ(TemporaryBeside("a", 0).size(), 1 + kTemporarySuffixUnits);
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case cases[] = {
      {"part.nc", ""},
      {"out/part.nc", "out"},
      {"/tmp/a/b", "/tmp/a"},
      {"/part.nc", "/"},
      {"C:\\jobs\\part.nc", "C:\\jobs"},
      {"Z:\\a/b\\c", "Z:\\a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

TEST(TransferLines, FileQueries) {
  struct Case {
    std::vector<std::string> operands;
    const char* error;
    int32_t type = 0, ordinal = 0;
  };
  // Each accepted type has its own export ordinal, 438 + type: type 2 gives 440 and type 4 gives
  // 442. The type may be written in hex, and a refused one is quoted back as typed.
  const Case cases[] = {
      {{"2", "C:\\a"}, nullptr, 2, 440},
      {{"3", "C:\\a"}, nullptr, 3, 441},
      {{"0x4", "C:\\a"}, nullptr, 4, 442},
      {{"1", "p"}, "TYPE: '1' is not 2, 3 or 4"},
      {{"5", "p"}, "TYPE: '5' is not 2, 3 or 4"},
      {{"two", "p"}, "TYPE: 'two' is not 2, 3 or 4"},
      {{"2", ""}, "PATH is empty"},
      {{"2"}, "query-file takes TYPE PATH, got 1 argument (see tdctl help query-file)"},
      {{"2", "a", "b"}, "query-file takes TYPE PATH, got 3 arguments (see tdctl help query-file)"},
  };
  for (const Case& c : cases) {
    FileQuery q;
    std::string error;
    const bool ok = ParseFileQuery(c.operands, &q, &error);
    if (c.error) {
      EXPECT_FALSE(ok) << c.error;
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(q.type, c.type);
    EXPECT_EQ(q.ordinal, c.ordinal);
  }
}

}  // namespace
}  // namespace tdctl

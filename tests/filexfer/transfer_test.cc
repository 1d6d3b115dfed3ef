// Uploads and downloads against the scripted host on loopback: set-up on a
// command client, the transfer on a connection of its own, progress, result
// and the completion function, and the lifetime of a transfer object.
#include "filexfer/setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "files.h"
#include "host.h"
#include "platform/thread.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

// What the completion function saw.
struct Completion {
  // The transfer that ended, as the CTCPFileClientBase pointer the completion was given. It is
  // kept for comparing addresses, since the object may be destroyed by the time a test looks at
  // it.
  void* handle;
  int32_t result;
  // Id of the thread that ran the completion. The lifetime tests compare it with their own id to
  // tell a report from the worker from one made inside WaitTransfer.
  uint32_t thread;
};
// Guards gCompletions, because a completion can run on a transfer's worker while the test thread
// reads the list.
std::mutex gLock;
std::vector<Completion> gCompletions;

void TD_TRANSFER_CALL RecordCompletion(void* handle, int32_t result) {
  std::lock_guard<std::mutex> guard(gLock);
  gCompletions.push_back({handle, result, platform::CurrentThreadId()});
}

// Returns a copy made under the lock, so a caller can index or loop over it while a worker may
// still append to the real list.
std::vector<Completion> Completions() {
  std::lock_guard<std::mutex> guard(gLock);
  return gCompletions;
}

// Waits up to 5 s until `count` completions were recorded.
bool WaitCompletions(size_t count) {
  for (int i = 0; i < 1000; ++i) {
    if (Completions().size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Gives each test a fresh folder, host and connected command client. A test that scripts the host
// has to do so before it starts the request concerned, as the script is read without a lock shared
// with the test.
class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The list is global and outlives a single test, so entries of the test before would
      // otherwise be counted here.
      std::lock_guard<std::mutex> guard(gLock);
      gCompletions.clear();
    }
    ASSERT_EQ(command_.Connect("127.0.0.1", host_.port()), TCP_OK);
  }
  void TearDown() override { command_.Close(); }

  tdstring Local(const std::string& name) { return PathText(dir_ / name); }

  // Uploads `content` from a local file and returns the finished transfer's result.
  int32_t Upload(const Bytes& content, const std::string& remote) {
    // The local file takes the remote name, so a test that uploads several files needs a different
    // name for each to keep them apart.
    WriteFile(dir_ / remote, content);
    CTCPFileSendClient* t = StartUpload(command_, Local(remote).c_str(),
                                        Text(remote.c_str()).c_str(), RecordCompletion);
    // -1 stands for an upload that did not start. It cannot be mistaken for a host result, which
    // comes from a 16-bit field and so lies between 0 and 65535.
    if (!t) return -1;
    EXPECT_EQ(GetTransferTotal(t), content.size());
    EXPECT_TRUE(WaitTransfer(t));
    EXPECT_EQ(GetTransferDone(t), content.size());
    // The result has to be copied out before DestroyTransfer, which ends the life of the object.
    const int32_t result = t->result;
    DestroyTransfer(t);
    return result;
  }

  // Members are destroyed in reverse order: the client first, then the host, and the folder last,
  // after those that may still use it.
  TempDir dir_;
  FileHost host_;
  CTCPFunctionClient command_;
};

// Edges of the 204800-byte stream buffer: 204788 bytes fill it exactly together with the 12-byte
// frame header, 204800 fill it without the header, and 204801 are one more. The last size needs
// several refills and is no round number.
const size_t kSizes[] = {0, 1, 100, 204788, 204800, 204801, (1 << 20) + 3};

TEST_F(TransferTest, UploadsArriveWholeWithResultZero) {
  for (size_t size : kSizes) {
    const std::string remote = "up" + std::to_string(size);
    const Bytes content = Pattern(size, static_cast<uint32_t>(size));
    EXPECT_EQ(Upload(content, remote), 0) << size;
    Bytes stored;
    // The host stores the file on a thread of its own, so the content is waited for rather than
    // looked up at once.
    ASSERT_TRUE(host_.WaitStored(remote, &stored)) << size;
    EXPECT_EQ(stored, content) << size;
  }
  const std::vector<Completion> done = Completions();
  // Upload has waited for and destroyed each transfer, so the seven completions are already
  // recorded and no polling is needed.
  ASSERT_EQ(done.size(), std::size(kSizes));
  for (const Completion& c : done) EXPECT_EQ(c.result, 0);
}

TEST_F(TransferTest, DownloadsArriveWholeAndAreAcknowledged) {
  int acknowledged = 0;
  for (size_t size : kSizes) {
    const std::string remote = "down" + std::to_string(size);
    const Bytes content = Pattern(size, static_cast<uint32_t>(size) + 7);
    host_.Put(remote, content);
    CTCPFileDownloadClient* t = StartDownload(command_, Local(remote).c_str(),
                                              Text(remote.c_str()).c_str(), RecordCompletion);
    ASSERT_NE(t, nullptr) << size;
    EXPECT_EQ(GetTransferTotal(t), size);  // announced before the first payload byte
    EXPECT_TRUE(WaitTransfer(t));
    EXPECT_EQ(t->result, 0) << size;
    EXPECT_EQ(GetTransferDone(t), size);
    DestroyTransfer(t);
    EXPECT_TRUE(fs::exists(dir_ / remote)) << size;
    // The content is compared after DestroyTransfer, so the check does not depend on when the
    // transfer closes its local file.
    EXPECT_EQ(ReadFile(dir_ / remote), content) << size;
    ++acknowledged;
  }
  // The acknowledgement is counted on the host's thread and can lag behind the end seen here. The
  // loop allows 500 rounds of 5 ms, about 2.5 s, and the check after it decides.
  for (int i = 0; i < 500 && host_.Acknowledged() < acknowledged; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(host_.Acknowledged(), acknowledged);
}

// Loopback buffers take a megabyte at once, so the file is larger than they
// hold while the host does not read: the count is seen between 0 and the total.
TEST_F(TransferTest, UploadProgressGrowsWithTheTotalKnownFromTheStart) {
  // 16 MiB, read by the host in 1 MiB pieces with 10 ms between them after a 200 ms stall. The
  // upload therefore lasts some 350 ms, long enough for many samples at 2 ms.
  constexpr uint32_t kSize = 16u << 20;
  host_.script().uploadStallMs = 200;
  host_.script().uploadChunk = 1u << 20;
  host_.script().uploadPauseMs = 10;
  WriteFile(dir_ / "big", Pattern(kSize));
  CTCPFileSendClient* t =
      StartUpload(command_, Local("big").c_str(), Text("big").c_str(), RecordCompletion);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GetTransferTotal(t), kSize);
  std::vector<uint32_t> seen;
  // Samples without calling WaitTransfer, so the worker reports the end and the list becoming
  // non-empty stops the loop. The limit of 5000 samples ends it after roughly ten seconds if no
  // completion comes.
  while (Completions().empty() && seen.size() < 5000) {
    seen.push_back(GetTransferDone(t));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(WaitTransfer(t));
  EXPECT_EQ(t->result, 0);
  EXPECT_EQ(GetTransferDone(t), kSize);
  DestroyTransfer(t);
  bool between = false;
  for (size_t i = 0; i < seen.size(); ++i) {
    // Equal neighbours are allowed, because sampling can be faster than the sender's progress; a
    // step backwards is not.
    if (i > 0) {
      EXPECT_GE(seen[i], seen[i - 1]);
    }
    // At least one sample must lie strictly between the ends. A count that jumped from 0 straight
    // to the total would pass the order check above but not this one.
    if (seen[i] > 0 && seen[i] < kSize) between = true;
  }
  EXPECT_TRUE(between);
  Bytes stored;
  ASSERT_TRUE(host_.WaitStored("big", &stored));
  EXPECT_EQ(stored, Pattern(kSize));
}

TEST_F(TransferTest, MissingLocalFileFailsTheUploadWithoutTraffic) {
  EXPECT_EQ(StartUpload(command_, Local("absent").c_str(), Text("x").c_str(), RecordCompletion),
            nullptr);
  // The host takes frames of the command connection in order. Once this marker is answered, a
  // set-up sent before it would already have been counted, so the zero below is meaningful.
  EXPECT_EQ(command_.SendFrame(48, nullptr, 0, 1, nullptr), TCP_OK);  // a marker behind it
  uint16_t type;
  uint32_t length, param;
  ASSERT_EQ(command_.ReceiveFrame(&type, nullptr, 0, &length, &param, nullptr), TCP_OK);
  EXPECT_EQ(host_.Count(32), 0);
  EXPECT_TRUE(Completions().empty());
}

TEST_F(TransferTest, RefusedSetUpGivesNoTransfer) {
  host_.script().refuse = 2;
  WriteFile(dir_ / "f", Pattern(10));
  host_.Put("f", Pattern(10));
  EXPECT_EQ(StartUpload(command_, Local("f").c_str(), Text("f").c_str(), RecordCompletion),
            nullptr);
  // The download goes to "g", so it cannot touch "f", which is the source of the refused upload
  // and is compared afterwards.
  EXPECT_EQ(StartDownload(command_, Local("g").c_str(), Text("f").c_str(), RecordCompletion),
            nullptr);
  // One of each type shows that the set-ups did reach the host and that its reply, not a local
  // check, ended them.
  EXPECT_EQ(host_.Count(32), 1);
  EXPECT_EQ(host_.Count(33), 1);
  EXPECT_EQ(ReadFile(dir_ / "f"), Pattern(10));
  EXPECT_TRUE(Completions().empty());
}

TEST_F(TransferTest, HostResultOfAnUploadBecomesTheTransfersResult) {
  host_.script().uploadResult = 0x1234;
  EXPECT_EQ(Upload(Pattern(3000), "r"), 0x1234);
  ASSERT_TRUE(WaitCompletions(1));
  EXPECT_EQ(Completions()[0].result, 0x1234);
}

// The host sends the empty file's header at once and only its trailer after
// the go frame; the download ends with an empty local file.
TEST_F(TransferTest, EmptyFileDownloadEndsWithAnEmptyLocalFile) {
  host_.Put("empty", {});
  // Old content makes the test tell a truncated file from one that was left alone: without
  // truncation the size would still be 50.
  WriteFile(dir_ / "empty", Pattern(50));  // emptied by the download
  CTCPFileDownloadClient* t =
      StartDownload(command_, Local("empty").c_str(), Text("empty").c_str(), RecordCompletion);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WaitTransfer(t));
  EXPECT_EQ(t->result, 0);
  EXPECT_EQ(GetTransferTotal(t), 0u);
  DestroyTransfer(t);
  // Checked first because file_size throws when the file does not exist.
  EXPECT_TRUE(fs::exists(dir_ / "empty"));
  EXPECT_EQ(fs::file_size(dir_ / "empty"), 0u);
}

TEST_F(TransferTest, CorruptedDownloadEndsWithCrcStatusAndNoAcknowledgement) {
  Bytes content = Pattern(250000);
  host_.Put("c", content);
  host_.script().corruptLastByte = true;
  CTCPFileDownloadClient* t =
      StartDownload(command_, Local("c").c_str(), Text("c").c_str(), RecordCompletion);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WaitTransfer(t));
  EXPECT_EQ(t->result, TCP_BAD_CRC);
  DestroyTransfer(t);
  // The payload is written to disk before the trailer with the CRC can be checked, so the damaged
  // bytes stay there. The expected content gets the same flipped bit as the host's last byte.
  content.back() ^= 0x01;
  EXPECT_EQ(ReadFile(dir_ / "c"), content);
  EXPECT_EQ(host_.Acknowledged(), 0);
}

TEST_F(TransferTest, HostClosingMidFileEndsTheDownloadWithAFailure) {
  host_.Put("cut", Pattern(300000));
  // The host announces 300000 bytes but closes after 100000. The checks ask for a nonzero result
  // and leave open which status the broken connection gives.
  host_.script().closeAfter = 100000;
  CTCPFileDownloadClient* t =
      StartDownload(command_, Local("cut").c_str(), Text("cut").c_str(), RecordCompletion);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WaitTransfer(t));
  EXPECT_NE(t->result, 0);
  DestroyTransfer(t);
  ASSERT_TRUE(WaitCompletions(1));
  EXPECT_NE(Completions()[0].result, 0);
}

TEST_F(TransferTest, LocalPathOf1024CharactersIsRefusedBeforeAnyTraffic) {
  // The folder's path comes on top of the 1024 letters, so the whole path is longer than 1024
  // characters.
  const tdstring tooLong = Local("") + tdstring(1024, 'n');
  EXPECT_EQ(StartDownload(command_, tooLong.c_str(), Text("x").c_str(), RecordCompletion), nullptr);
  EXPECT_EQ(StartDownload(command_, nullptr, Text("x").c_str(), RecordCompletion), nullptr);
  // The answer is the value plus 1000. As this request follows the refused calls on the same
  // connection, its answer also proves that no earlier set-up is still on its way to be counted.
  EXPECT_EQ(QueryFileRequest(command_, 1), 1001u);  // the host saw nothing before this
  EXPECT_EQ(host_.Count(33), 0);
}

// Files beyond the frame's 32-bit length fail the upload's start before any
// traffic; the largest one that fits is measured exactly.
TEST_F(TransferTest, UploadOfFourGigabytesIsRefusedAndFourGigabytesLessOneMeasured) {
  WriteFile(dir_ / "max", {});
  // 0xFFFFFFFF, or 4294967295, is the largest size a 32-bit length can hold. One byte more is
  // 2^32, which would become 0 if it were cut to 32 bits, so it has to be refused rather than
  // measured.
  fs::resize_file(dir_ / "max", 0xFFFFFFFFu);  // sparse
  CTCPFileSendClient fits;
  ASSERT_TRUE(fits.OpenFile(Local("max").c_str()));
  EXPECT_EQ(fits.bytesTotal, 0xFFFFFFFFu);

  fs::resize_file(dir_ / "max", uint64_t{1} << 32);
  CTCPFileSendClient tooBig;
  EXPECT_FALSE(tooBig.OpenFile(Local("max").c_str()));
  // A failed OpenFile must leave no open file behind in the object.
  EXPECT_EQ(tooBig.file, nullptr);
  EXPECT_EQ(StartUpload(command_, Local("max").c_str(), Text("max").c_str(), RecordCompletion),
            nullptr);
  EXPECT_EQ(QueryFileRequest(command_, 2), 1002u);
  EXPECT_EQ(host_.Count(32), 0);
}

TEST_F(TransferTest, WaitOnAFinishedTransferCallsNoSecondCompletion) {
  host_.Put("w", Pattern(1000));
  CTCPFileDownloadClient* t =
      StartDownload(command_, Local("w").c_str(), Text("w").c_str(), RecordCompletion);
  ASSERT_NE(t, nullptr);
  // Waits on the recorded list and not on the transfer, so no thread is inside WaitTransfer when
  // the download ends and the worker has to make the report.
  ASSERT_TRUE(WaitCompletions(1));  // the worker itself reported the end
  EXPECT_NE(Completions()[0].thread, platform::CurrentThreadId());
  // The completion receives the base-class pointer. The cast to the base has to come before the
  // one to void*, because the two addresses of a derived object need not be equal.
  EXPECT_EQ(Completions()[0].handle, static_cast<void*>(static_cast<CTCPFileClientBase*>(t)));
  // Waiting may be repeated after the end: both calls succeed, and the count below stays at one.
  EXPECT_TRUE(WaitTransfer(t));
  EXPECT_TRUE(WaitTransfer(t));
  DestroyTransfer(t);
  EXPECT_EQ(Completions().size(), 1u);
}

TEST_F(TransferTest, CompletionRunsOnTheWaitingThreadWhenOneWaits) {
  host_.Put("slow", Pattern(200000));
  // 200000 bytes in pieces of 20000 make ten pieces with 20 ms pauses, around 200 ms in total, so
  // WaitTransfer is entered well before the end.
  host_.script().chunk = 20000;
  host_.script().pauseMs = 20;
  CTCPFileDownloadClient* t =
      StartDownload(command_, Local("slow").c_str(), Text("slow").c_str(), RecordCompletion);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WaitTransfer(t));
  // No polling here: the completion must have run by the time WaitTransfer returns.
  ASSERT_EQ(Completions().size(), 1u);
  EXPECT_EQ(Completions()[0].thread, platform::CurrentThreadId());
  EXPECT_EQ(Completions()[0].result, 0);
  DestroyTransfer(t);
  EXPECT_EQ(ReadFile(dir_ / "slow"), Pattern(200000));
}

// Destroying a running transfer waits for its end; the completion comes once,
// from the worker.
TEST_F(TransferTest, DestroyingARunningTransferWaitsForItsEnd) {
  host_.Put("mid", Pattern(200000));
  host_.script().chunk = 20000;
  host_.script().pauseMs = 20;
  CTCPFileDownloadClient* t =
      StartDownload(command_, Local("mid").c_str(), Text("mid").c_str(), RecordCompletion);
  ASSERT_NE(t, nullptr);
  // 60 ms is about a third of the scripted download, so the transfer has begun and is still
  // running when it is destroyed.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(Completions().empty());
  DestroyTransfer(t);
  ASSERT_EQ(Completions().size(), 1u);
  EXPECT_EQ(Completions()[0].result, 0);
  // DestroyTransfer blocks the test thread but does not take over the completion as WaitTransfer
  // does.
  EXPECT_NE(Completions()[0].thread, platform::CurrentThreadId());
  EXPECT_EQ(ReadFile(dir_ / "mid"), Pattern(200000));
}

// Atomic because the upload's and the download's workers may both add to it.
std::atomic<int> gDestroyedInside{0};
void TD_TRANSFER_CALL DestroyInside(void* handle, int32_t result) {
  // The handle is dead after this call, so nothing below may use it. Counting comes second on
  // purpose: a count of 2 proves that both calls returned instead of waiting for their own thread.
  DestroyTransfer(static_cast<CTCPFileClientBase*>(handle));
  ++gDestroyedInside;
}

TEST_F(TransferTest, DestroyingFromInsideTheCompletionOnTheWorkerIsSafe) {
  gDestroyedInside = 0;
  WriteFile(dir_ / "u", Pattern(50000));
  host_.Put("d", Pattern(50000));
  // The returned pointers are compared with null and not kept, since the completion may already
  // have destroyed the object. For the same reason the loop below polls the counter instead of
  // calling WaitTransfer.
  ASSERT_NE(StartUpload(command_, Local("u").c_str(), Text("u").c_str(), DestroyInside), nullptr);
  ASSERT_NE(StartDownload(command_, Local("d").c_str(), Text("d").c_str(), DestroyInside), nullptr);
  for (int i = 0; i < 1000 && gDestroyedInside < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(gDestroyedInside, 2);
  Bytes stored;
  ASSERT_TRUE(host_.WaitStored("u", &stored));
  EXPECT_EQ(stored, Pattern(50000));
}

TEST_F(TransferTest, SetTransferCallbackReplacesTheCompletion) {
  host_.Put("s", Pattern(100000));
  // Ten pieces with 20 ms pauses keep the download running for about 200 ms, which leaves time to
  // set the completion before the end.
  host_.script().chunk = 10000;
  host_.script().pauseMs = 20;
  CTCPFileDownloadClient* t =
      StartDownload(command_, Local("s").c_str(), Text("s").c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  SetTransferCallback(t, RecordCompletion);
  EXPECT_TRUE(WaitTransfer(t));
  DestroyTransfer(t);
  EXPECT_EQ(Completions().size(), 1u);
}

TEST_F(TransferTest, QueryFileRequestPassesTheValueAndReturnsTheAnswer) {
  EXPECT_EQ(QueryFileRequest(command_, 5), 1005u);
  // A nonzero script value replaces the default answer of value plus 1000, so the result is seen
  // to come from the host's reply.
  host_.script().answer48 = 0xABCD;
  EXPECT_EQ(QueryFileRequest(command_, 6), 0xABCDu);
  EXPECT_EQ(host_.Values(), (std::vector<uint32_t>{5, 6}));
}

TEST_F(TransferTest, RequestDownloadStartsTheNamedFileWhenTheHostNamesOne) {
  host_.Put("named.nc", Pattern(4000));
  Bytes named = PathPayload("named.nc");
  // PathPayload adds no terminator; these two bytes are the UTF-16 zero that ends the name.
  named.push_back(0);
  named.push_back(0);
  host_.script().payload49 = named;
  CTCPFileClientBase* t = nullptr;
  ASSERT_EQ(RequestDownload(command_, &t, 77, Local("local").c_str(), RecordCompletion), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WaitTransfer(t));
  EXPECT_EQ(t->result, 0);
  DestroyTransfer(t);
  EXPECT_EQ(ReadFile(dir_ / "local"), Pattern(4000));
  EXPECT_EQ(host_.Values(), (std::vector<uint32_t>{77}));
}

TEST_F(TransferTest, RequestDownloadWithANonzeroAnswerStoresNothing) {
  host_.script().param49 = 1;
  // A marker address that is compared but never dereferenced. Unlike null, it also reveals a call
  // that stores null on failure.
  auto* sentinel = reinterpret_cast<CTCPFileClientBase*>(uintptr_t{0x1234});
  CTCPFileClientBase* t = sentinel;
  EXPECT_EQ(RequestDownload(command_, &t, 3, Local("local").c_str(), RecordCompletion), 1);
  EXPECT_EQ(t, sentinel);
  EXPECT_EQ(host_.Count(33), 0);
}

// A reply that fills all 2048 bytes without a terminating zero names a path
// of exactly 1024 characters, and nothing behind the buffer.
TEST_F(TransferTest, RequestDownloadReadsAFullReplyWithoutTerminatorWithinItsBuffer) {
  // 1024 characters of two bytes each make exactly 2048 bytes.
  const std::string path(1024, 'p');
  host_.script().payload49 = PathPayload(path);
  CTCPFileClientBase* t = nullptr;
  // No file of this name was put on the host, so the transfer's result is left unchecked; what
  // counts is the path that the following set-up carries.
  ASSERT_EQ(RequestDownload(command_, &t, 0, Local("full").c_str(), RecordCompletion), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WaitTransfer(t));
  DestroyTransfer(t);
  ASSERT_EQ(host_.Paths().size(), 1u);
  EXPECT_EQ(host_.Paths()[0], path);
}

// An answer longer than the buffer fails the request and is read over
// whole: the next request gets its own answer, not the rest of this one.
TEST_F(TransferTest, RequestDownloadReadsOverAnOverlongAnswer) {
  // 1025 characters make 2050 bytes, two more than the 2048-byte buffer holds.
  host_.script().payload49 = PathPayload(std::string(1025, 'q'));
  CTCPFileClientBase* t = nullptr;
  EXPECT_EQ(RequestDownload(command_, &t, 0, Local("x").c_str(), RecordCompletion), 1);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(command_.IsConnected());
  // If those extra bytes were left unread, they would be taken for the start of the next frame's
  // header and this request could not get 1003.
  EXPECT_EQ(QueryFileRequest(command_, 3), 1003u);
  EXPECT_EQ(host_.Count(33), 0);
}

// A set-up answered with a payload that its type does not carry fails, and
// every later request still gets its own answer.
TEST_F(TransferTest, ASetUpReplyWithAPayloadFailsAndShiftsNoLaterAnswer) {
  host_.Put("f", Pattern(100));
  WriteFile(dir_ / "up", Pattern(100));
  host_.script().setupExtra = 8;
  EXPECT_EQ(StartDownload(command_, Local("down").c_str(), Text("f").c_str(), RecordCompletion),
            nullptr);
  EXPECT_EQ(StartUpload(command_, Local("up").c_str(), Text("up").c_str(), RecordCompletion),
            nullptr);
  // With answers shifted by one, request 2 would get 1001 instead of 1002. Ten requests in a row
  // also show that the connection stays in step.
  for (uint32_t i = 1; i <= 10; ++i) EXPECT_EQ(QueryFileRequest(command_, i), 1000u + i);
  EXPECT_TRUE(Completions().empty());
}

// A call whose stop group was stopped before it began (on a handle closed
// just after the call found it) sends nothing and fails; the connection
// serves the next call as before.
TEST_F(TransferTest, ACallOnAStoppedGroupSendsNothing) {
  host_.Put("f", Pattern(100));
  WriteFile(dir_ / "up", Pattern(100));
  CStopGroup stops;
  stops.Stop();
  struct Case {
    const char* what;
    // The frame type the call would have sent, used to look up the host's count.
    uint16_t type;
    std::function<bool()> failed;
  } cases[] = {
      {"an upload", kPacketUpload,
       [&] {
         return StartUpload(command_, Local("up").c_str(), Text("u").c_str(), RecordCompletion,
                            &stops) == nullptr;
       }},
      {"a download", kPacketDownload,
       [&] {
         return StartDownload(command_, Local("down").c_str(), Text("f").c_str(), RecordCompletion,
                              &stops) == nullptr;
       }},
      {"a download the host names", kPacketRequestedFile,
       [&] {
         CTCPFileClientBase* t = nullptr;
         return RequestDownload(command_, &t, 0, Local("named").c_str(), RecordCompletion,
                                &stops) == 1 &&
                t == nullptr;
       }},
      {"a file request", kPacketFileRequest,
       [&] { return QueryFileRequest(command_, 5, &stops) == 5u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(host_.Count(c.type), 0) << "sent to the host";
  }
  // The same connection without the stopped group works normally, so the stop did not stick to the
  // client.
  EXPECT_EQ(QueryFileRequest(command_, 6), 1006u);
  EXPECT_TRUE(Completions().empty());
}

TEST_F(TransferTest, SeveralTransfersRunAtOnceBesideRequestsOnTheSameClient) {
  constexpr int kEach = 3;
  constexpr size_t kSize = 300000;
  host_.script().chunk = 30000;
  // Downloads go out in ten pieces with 5 ms pauses, so earlier ones can still be running while
  // later set-ups use the command connection.
  host_.script().pauseMs = 5;
  std::vector<CTCPFileClientBase*> running;
  for (int i = 0; i < kEach; ++i) {
    const std::string up = "u" + std::to_string(i), down = "d" + std::to_string(i);
    // The second argument of Pattern differs for each file, 100 to 102 for uploads and 200 to 202
    // for downloads, so content that ended up in the wrong transfer would show.
    WriteFile(dir_ / up, Pattern(kSize, 100 + i));
    host_.Put(down, Pattern(kSize, 200 + i));
    running.push_back(
        StartUpload(command_, Local(up).c_str(), Text(up.c_str()).c_str(), RecordCompletion));
    running.push_back(
        StartDownload(command_, Local(down).c_str(), Text(down.c_str()).c_str(), RecordCompletion));
    // Placed between the set-ups to check that their replies and this answer do not get mixed on
    // the shared command connection.
    EXPECT_EQ(QueryFileRequest(command_, i), 1000u + i);
  }
  for (CTCPFileClientBase* t : running) {
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(WaitTransfer(t));
    EXPECT_EQ(t->result, 0);
    DestroyTransfer(t);
  }
  for (int i = 0; i < kEach; ++i) {
    Bytes stored;
    ASSERT_TRUE(host_.WaitStored("u" + std::to_string(i), &stored));
    EXPECT_EQ(stored, Pattern(kSize, 100 + i));
    EXPECT_EQ(ReadFile(dir_ / ("d" + std::to_string(i))), Pattern(kSize, 200 + i));
  }
  // Three uploads and three downloads give six completions, one for each transfer.
  EXPECT_EQ(Completions().size(), 2u * kEach);
}

#ifndef _WIN32
// A disk that takes no bytes: the download fails instead of reporting a file
// that is not there. Small files fail when the stream is written out at the
// end, large ones at the first chunk.
TEST_F(TransferTest, DownloadOntoAFullDeviceEndsWithFileStatus) {
  for (size_t size : {size_t{100}, size_t{300000}}) {
    const std::string remote = "full" + std::to_string(size);
    host_.Put(remote, Pattern(size));
    CTCPFileDownloadClient* t =
        StartDownload(command_, Text("/dev/full").c_str(), Text(remote.c_str()).c_str(), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(WaitTransfer(t));
    // A failed write is reported with the same status as a failed read.
    EXPECT_EQ(t->result, TCP_FILE_READ) << size;
    DestroyTransfer(t);
  }
  EXPECT_EQ(host_.Acknowledged(), 0);
}
#endif

}  // namespace
}  // namespace td::test

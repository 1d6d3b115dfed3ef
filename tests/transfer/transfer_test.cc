// The file transfer exports through the built library: bytes up and down,
// what refuses to start and leaves nothing behind, progress, the completion
// call, the requests 48 and 49, the host file queries and transfers beside
// remote calls on one connection.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "tests/transfer/transfer_fixture.h"

namespace td::test {
namespace {

using Transfer = TransferTest;

// A rate at which a 1 MiB file takes about a second: long enough to watch.
constexpr char kSlowFault[] = "file-fault slow 1000000";
// The answer of the host's query 2 for a file.
constexpr uint32_t kIsFile = 1;

// Files of every shape the stream knows: empty, one short frame, exactly one
// stream buffer, several buffers with a short tail.
class RoundTrip : public Transfer, public ::testing::WithParamInterface<size_t> {};

// The size also seeds the pattern, so each size has its own content. The upload is checked through
// the host's size query and then by downloading the file into a second local file.
TEST_P(RoundTrip, UploadThenDownloadKeepsEveryByte) {
  const size_t size = GetParam();
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  const std::string remote = "round-" + std::to_string(size) + ".bin";
  const tdstring up = LocalFile("up.bin", size, static_cast<uint32_t>(size));
  TDTRANSFER t = kUntouched;
  ASSERT_EQ(x_->UploadFile(&t, up.c_str(), Text(remote).c_str(), &Completed), TD_S_OK);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t, kUntouched);
  ASSERT_EQ(x_->WaitTransfer(t), TD_S_OK);
  // Starting at 1 makes sure that for the empty file the zeros were stored by the library.
  uint32_t done = 1, total = 1;
  EXPECT_EQ(x_->GetTransferDone(t, &done), TD_S_OK);
  EXPECT_EQ(x_->GetTransferTotal(t, &total), TD_S_OK);
  EXPECT_EQ(done, size);
  EXPECT_EQ(total, size);
  EXPECT_EQ(Finish(t), 0);

  uint32_t answer = 0;
  EXPECT_EQ(x_->QueryHostFileType3(Text(remote).c_str(), &answer, nullptr), TD_S_OK);
  EXPECT_EQ(answer, size) << "the host's size of the file";

  const tdstring down = LocalPath("down.bin");
  ResetCompletions();
  ASSERT_EQ(x_->DownloadFile(&t, down.c_str(), Text(remote).c_str(), &Completed), TD_S_OK);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(x_->GetTransferTotal(t, &total), TD_S_OK);
  EXPECT_EQ(total, size) << "announced by the host before the body runs";
  EXPECT_EQ(Finish(t), 0);
  EXPECT_EQ(LocalBytes("down.bin"), Pattern(size, static_cast<uint32_t>(size)));
}

// With a stream buffer of 204800 bytes, the last size of 1060921 fills five buffers and leaves a
// tail of 36921 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip, ::testing::Values(0, 100, 204800, 1048576 + 12345));

TEST_F(Transfer, MissingLocalFileFailsBeforeAnyTraffic) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  ClearLog(kHost1);
  TDTRANSFER t = kUntouched;
  EXPECT_EQ(
      x_->UploadFile(&t, LocalPath("no-such-file.bin").c_str(), Text("x.bin").c_str(), &Completed),
      TD_E_FAIL);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(FileLog().empty());
  EXPECT_TRUE(Codes(kHost1).empty());
  EXPECT_TRUE(Completions().empty());
}

// Outside remote mode the plain functions fail at once and store nothing;
// the twin on a handle works in any state of the library.
TEST_F(Transfer, PlainFunctionsNeedRemoteTwinsDoNot) {
  for (bool local : {false, true}) {
    SCOPED_TRACE(local ? "local mode" : "uninitialised");
    if (local) {
      ASSERT_EQ(api_->InitLocal(), TD_S_OK);
    }
    const tdstring up = LocalFile("up.bin", 5000);
    TDTRANSFER t = kUntouched;
    EXPECT_EQ(x_->UploadFile(&t, up.c_str(), Text("a.bin").c_str(), &Completed), TD_E_FAIL);
    EXPECT_EQ(x_->DownloadFile(&t, LocalPath("b.bin").c_str(), Text("a.bin").c_str(), &Completed),
              TD_E_FAIL);
    EXPECT_EQ(x_->DownloadRequestedFile(&t, 0, LocalPath("b.bin").c_str(), &Completed), TD_E_FAIL);
    EXPECT_EQ(x_->QueryFileRequest(7), TD_E_FAIL);
    EXPECT_EQ(t, kUntouched);
    for (const char* host : kHostAddresses) EXPECT_TRUE(FileLog(host).empty()) << host;

    TDLINK h = Open(kHost2);
    EXPECT_EQ(Export<UploadTwin>(1421)(h, &t, up.c_str(), Text("a.bin").c_str(), &Completed),
              TD_S_OK);
    ASSERT_NE(t, kUntouched);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Finish(t), 0);
    uint32_t size = 0;
    EXPECT_EQ(Export<QueryTwin>(1441)(h, Text("a.bin").c_str(), &size, nullptr), TD_S_OK);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(Export<FileRequestTwin>(1430)(h, 7), 0) << "nothing offered";
    EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
    EXPECT_TRUE(FileLog(kHost1).empty());
    ResetCompletions();
    HostOk("@127.0.0.2 file-log clear");
  }
  EXPECT_EQ(api_->ReleaseLibrary(), 0);
}

TEST_F(Transfer, TwinsOnAHandleThatIsNotOpenStoreNothing) {
  TDLINK closed = Open(kHost2);
  ASSERT_EQ(api_->CloseLink(closed), TD_S_OK);
  const tdstring up = LocalFile("up.bin", 100);
  TDTRANSFER t = kUntouched;
  EXPECT_EQ(Export<UploadTwin>(1421)(closed, &t, up.c_str(), Text("a.bin").c_str(), &Completed),
            TD_E_FAIL);
  EXPECT_EQ(Export<UploadTwin>(1434)(closed, &t, up.c_str(), Text("a.bin").c_str(), &Completed),
            TD_E_FAIL);
  EXPECT_EQ(Export<RequestTwin>(1433)(closed, &t, 0, up.c_str(), &Completed), TD_E_FAIL);
  EXPECT_EQ(Export<FileRequestTwin>(1430)(closed, 7), TD_E_FAIL);
  EXPECT_EQ(t, kUntouched);
  uint32_t answer = 99;
  uint16_t status = 99;
  EXPECT_EQ(Export<QueryTwin>(1440)(closed, Text("a.bin").c_str(), &answer, &status), TD_E_FAIL);
  EXPECT_EQ(answer, 99u);
  EXPECT_EQ(status, 99u);
  for (const char* host : kHostAddresses) EXPECT_TRUE(FileLog(host).empty()) << host;

  // A real transfer through a handle that is not open: refused, untouched.
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  ASSERT_EQ(x_->UploadFile(&t, up.c_str(), Text("a.bin").c_str(), &Completed), TD_S_OK);
  uint32_t bytes = 12345;
  EXPECT_EQ(Export<CountTwin>(1423)(closed, t, &bytes), TD_E_FAIL);
  EXPECT_EQ(Export<CountTwin>(1424)(closed, t, &bytes), TD_E_FAIL);
  EXPECT_EQ(bytes, 12345u);
  EXPECT_EQ(Export<TransferTwin>(1425)(closed, t), TD_E_FAIL);
  EXPECT_EQ(Export<TransferTwin>(1422)(closed, t), TD_E_FAIL) << "the transfer is still there";
  EXPECT_EQ(Finish(t), 0);
}

TEST_F(Transfer, NullTransferHandlesDoNothing) {
  uint32_t bytes = 7;
  EXPECT_EQ(x_->DestroyTransfer(nullptr), TD_S_OK);
  EXPECT_EQ(x_->GetTransferDone(nullptr, &bytes), TD_E_FAIL);
  EXPECT_EQ(x_->GetTransferTotal(nullptr, &bytes), TD_E_FAIL);
  EXPECT_EQ(x_->WaitTransfer(nullptr), TD_E_FAIL);
  EXPECT_EQ(x_->SetTransferCallback(nullptr, &Completed), TD_E_FAIL);
  EXPECT_EQ(bytes, 7u);
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  EXPECT_EQ(
      x_->UploadFile(nullptr, LocalFile("up.bin", 10).c_str(), Text("a.bin").c_str(), &Completed),
      TD_E_FAIL);
  EXPECT_EQ(x_->DownloadRequestedFile(nullptr, 0, LocalPath("b.bin").c_str(), &Completed), 1);
  EXPECT_TRUE(FileLog().empty());
}

TEST_F(Transfer, RefusedSetUpStoresNull) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  ASSERT_NO_FATAL_FAILURE(PutOnHost("there.bin", 1000));
  const tdstring up = LocalFile("up.bin", 1000);
  TDLINK h = Open(kHost1);
  struct Case {
    const char* what;
    const char* fault;  // nullptr: none
    std::function<TDRESULT(TDTRANSFER*)> start;
  } cases[] = {
      {"upload refused", "file-fault refuse once",
       [&](TDTRANSFER* t) {
         return x_->UploadFile(t, up.c_str(), Text("a.bin").c_str(), &Completed);
       }},
      {"download refused", "file-fault refuse once",
       [&](TDTRANSFER* t) {
         return x_->DownloadFile(t, LocalPath("d.bin").c_str(), Text("there.bin").c_str(),
                                 &Completed);
       }},
      {"download of a file the host lacks", nullptr,
       [&](TDTRANSFER* t) {
         return x_->DownloadFile(t, LocalPath("d.bin").c_str(), Text("none.bin").c_str(),
                                 &Completed);
       }},
      {"twin's upload refused", "file-fault refuse 7 once",
       [&](TDTRANSFER* t) {
         return Export<UploadTwin>(1421)(h, t, up.c_str(), Text("a.bin").c_str(), &Completed);
       }},
  };
  ResetCompletions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fault) HostOk(c.fault);
    TDTRANSFER t = kUntouched;
    EXPECT_EQ(c.start(&t), TD_E_FAIL);
    EXPECT_EQ(t, nullptr);
  }
  EXPECT_TRUE(Completions().empty());
  EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
}

// The total is known from the start; the count grows while the bytes move.
// An upload counts what the socket took: loopback's buffers take megabytes at
// once, so its file is larger than they are.
TEST_F(Transfer, ProgressGrowsToTheTotal) {
  constexpr uint32_t kDownloadSize = 1048576;
  constexpr uint32_t kUploadSize = 16 * 1048576;
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  ASSERT_NO_FATAL_FAILURE(PutOnHost("slow.bin", kDownloadSize));
  const tdstring up = LocalFile("up.bin", kUploadSize);
  for (bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    const uint32_t kSize = upload ? kUploadSize : kDownloadSize;
    ResetCompletions();
    HostOk(upload ? "file-fault slow 8000000" : kSlowFault);
    TDTRANSFER t = nullptr;
    ASSERT_EQ(upload ? x_->UploadFile(&t, up.c_str(), Text("slow-up.bin").c_str(), &Completed)
                     : x_->DownloadFile(&t, LocalPath("slow-down.bin").c_str(),
                                        Text("slow.bin").c_str(), &Completed),
              TD_S_OK);
    uint32_t total = 0;
    EXPECT_EQ(x_->GetTransferTotal(t, &total), TD_S_OK);
    EXPECT_EQ(total, kSize);
    std::set<uint32_t> between;
    uint32_t last = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Completions().empty() && Clock::now() < deadline) {
      uint32_t done = 0;
      ASSERT_EQ(x_->GetTransferDone(t, &done), TD_S_OK);
      EXPECT_GE(done, last) << "never shrinks";
      last = done;
      if (done > 0 && done < kSize) between.insert(done);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(between.size(), 3u) << "several counts on the way";
    uint32_t done = 0;
    EXPECT_EQ(x_->GetTransferDone(t, &done), TD_S_OK);
    EXPECT_EQ(done, kSize);
    EXPECT_EQ(Finish(t), 0);
    HostOk("file-clear");
  }
  EXPECT_EQ(LocalBytes("slow-down.bin"), Pattern(kDownloadSize));
}

// WaitTransfer on a transfer that has ended returns at once and reports the
// end no second time; SetTransferCallback names the function that hears it.
TEST_F(Transfer, TheEndIsReportedOnce) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  const tdstring up = LocalFile("up.bin", 300000);
  // At this rate the 300000 bytes take about 0.3 s, so the transfer is still running when the
  // callback is set after the start.
  HostOk(kSlowFault);
  TDTRANSFER t = nullptr;
  ASSERT_EQ(x_->UploadFile(&t, up.c_str(), Text("once.bin").c_str(), nullptr), TD_S_OK);
  EXPECT_EQ(x_->SetTransferCallback(t, &Completed), TD_S_OK);
  EXPECT_EQ(x_->WaitTransfer(t), TD_S_OK);
  // A second report could come late; the pause gives it time to reach the record before the calls
  // are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  EXPECT_EQ(x_->WaitTransfer(t), TD_S_OK);
  // The twin gets a handle to the other host, which has nothing to do with this transfer. An open
  // handle is enough, whereas a closed one is refused.
  EXPECT_EQ(Export<TransferTwin>(1425)(Open(kHost2), t), TD_S_OK);
  EXPECT_LT(ElapsedMs(start), 1000);
  // Counted before Finish, which takes the calls for t out of the record.
  ASSERT_EQ(Completions().size(), 1u);
  EXPECT_EQ(Completions()[0].transfer, t);
  EXPECT_EQ(Finish(t), 0);
}

TEST_F(Transfer, RequestedFileIsDownloadedWhenTheHostNamesOne) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  TDTRANSFER t = kUntouched;
  EXPECT_EQ(x_->QueryFileRequest(5), 0) << "nothing offered";
  // Having nothing to download is not treated as a failed start: the result is 1 and the variable
  // keeps its old value instead of becoming null.
  EXPECT_EQ(x_->DownloadRequestedFile(&t, 5, LocalPath("r.bin").c_str(), &Completed), 1);
  EXPECT_EQ(t, kUntouched);
  ASSERT_NO_FATAL_FAILURE(PutOnHost("offered.bin", 70000, 9));
  HostOk("file-offer offered.bin");
  // The query reports the number of waiting offers and leaves them there; the download below takes
  // the offer.
  EXPECT_EQ(x_->QueryFileRequest(5), 1) << "one file offered";
  ResetCompletions();
  EXPECT_EQ(x_->DownloadRequestedFile(&t, 5, LocalPath("r.bin").c_str(), &Completed), 0);
  ASSERT_NE(t, kUntouched);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Finish(t), 0);
  EXPECT_EQ(LocalBytes("r.bin"), Pattern(70000, 9));
  // The host heard the values.
  int requests = 0;
  for (const std::string& e : FileLog())
    if (e.rfind("48:", 0) == 0 || e.rfind("49:", 0) == 0) ++requests;
  // Two calls of QueryFileRequest send a 48 each and two of DownloadRequestedFile a 49 each. The
  // calls that found nothing count too, since they also had to ask the host.
  EXPECT_EQ(requests, 4);
}

TEST_F(Transfer, HostFileQueries) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  ASSERT_NO_FATAL_FAILURE(PutOnHost("q.bin", 4096));
  TDLINK h = Open(kHost1);
  struct Case {
    const char* what;
    const char* fault;
    int ordinal;  // 440-442, or a twin
    const char* path;
    TDRESULT result;
    uint16_t status;
    int64_t answer;  // -1: any
  } cases[] = {
      {"type 2 of a file", nullptr, 440, "q.bin", TD_S_OK, 0, kIsFile},
      {"type 2 of nothing", nullptr, 440, "none.bin", TD_S_OK, 0, 0},
      {"type 3: the size", nullptr, 441, "q.bin", TD_S_OK, 0, 4096},
      {"type 4", nullptr, 442, "q.bin", TD_S_OK, 0, -1},
      {"an answer of another type", "file-fault wrong-type once", 440, "q.bin", TD_E_FAIL, 0x8000,
       -2},
      {"twin of type 3", nullptr, 1441, "q.bin", TD_S_OK, 0, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fault) HostOk(c.fault);
    uint32_t answer = 0xDEAD;
    uint16_t status = 0xBEEF;
    const tdstring path = Text(c.path);
    const TDRESULT r =
        c.ordinal > 1000
            ? Export<QueryTwin>(c.ordinal)(h, path.c_str(), &answer, &status)
            : Export<decltype(::QueryHostFileType2)>(c.ordinal)(path.c_str(), &answer, &status);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(status, c.status);
    if (c.answer >= 0) {
      EXPECT_EQ(answer, static_cast<uint32_t>(c.answer));
    }
    if (c.answer == -2) {
      EXPECT_EQ(answer, 0xDEADu) << "no answer stored on failure";
    }
  }
  EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
}

// Before any initialisation globalLink has no host yet: 127.0.0.1.
TEST_F(Transfer, HostFileQueryBeforeAnyInitialisation) {
  uint32_t answer = 0xDEAD;
  uint16_t status = 0xBEEF;
  EXPECT_EQ(x_->QueryHostFileType2(Text("none.bin").c_str(), &answer, &status), TD_S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(answer, 0u);
  const std::vector<std::string> log = FileLog(kHost1);
  // Exactly one entry, and of type 2: the query reached the first host without any set-up of the
  // library, and was sent once.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("2:", 0), 0u) << log[0];
}

// Three uploads and three downloads at once on globalLink, with remote calls
// on the same connection between them.
TEST_F(Transfer, SeveralTransfersBesideRemoteCalls) {
  constexpr int kEach = 3;
  constexpr size_t kSize = 400000;
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  for (int i = 0; i < kEach; ++i)
    ASSERT_NO_FATAL_FAILURE(PutOnHost("many-" + std::to_string(i) + ".bin", kSize, 100 + i));
  ResetCompletions();
  HostOk("file-fault slow 2000000");
  std::vector<TDTRANSFER> running;
  for (int i = 0; i < kEach; ++i) {
    const std::string n = std::to_string(i);
    TDTRANSFER up = nullptr, down = nullptr;
    ASSERT_EQ(x_->UploadFile(&up, LocalFile("up-" + n, kSize, 200 + i).c_str(),
                             Text("up-" + n + ".bin").c_str(), &Completed),
              TD_S_OK);
    ASSERT_EQ(x_->DownloadFile(&down, LocalPath("down-" + n).c_str(),
                               Text("many-" + n + ".bin").c_str(), &Completed),
              TD_S_OK);
    running.push_back(up);
    running.push_back(down);
  }
  int calls = 0;
  while (Completions().size() < running.size() && calls < 200) {
    ASSERT_EQ(x_->Api9(3219, 4000 + calls), TD_S_OK);
    int32_t value = 0;
    ASSERT_EQ(x_->Api10(3219, &value), TD_S_OK);
    EXPECT_EQ(value, 4000 + calls);
    ++calls;
  }
  EXPECT_GT(calls, 0);
  for (TDTRANSFER t : running) EXPECT_EQ(Finish(t), 0);
  HostOk("file-clear");
  for (int i = 0; i < kEach; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(LocalBytes("down-" + n), Pattern(kSize, 100 + i)) << n;
    ResetCompletions();
    TDTRANSFER back = nullptr;
    ASSERT_EQ(x_->DownloadFile(&back, LocalPath("back-" + n).c_str(),
                               Text("up-" + n + ".bin").c_str(), &Completed),
              TD_S_OK);
    EXPECT_EQ(Finish(back), 0);
    EXPECT_EQ(LocalBytes("back-" + n), Pattern(kSize, 200 + i)) << n;
  }
}

// 435 to 439 are 422 to 426 under a second ordinal, and so are their twins.
TEST_F(Transfer, AliasesAreTheSameFunctions) {
  for (int ordinal = 422; ordinal <= 426; ++ordinal) {
    SCOPED_TRACE(ordinal);
    ASSERT_NE(Resolve(ordinal), nullptr);
    EXPECT_EQ(Resolve(ordinal + 13), Resolve(ordinal));
    ASSERT_NE(Resolve(1000 + ordinal), nullptr);
    EXPECT_EQ(Resolve(1013 + ordinal), Resolve(1000 + ordinal));
  }
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  TDTRANSFER t = nullptr;
  ASSERT_EQ(
      x_->UploadFile(&t, LocalFile("up.bin", 777).c_str(), Text("alias.bin").c_str(), &Completed),
      TD_S_OK);
  EXPECT_EQ(Export<decltype(::WaitTransfer)>(438)(t), TD_S_OK);
  uint32_t total = 0;
  EXPECT_EQ(Export<decltype(::GetTransferTotal)>(437)(t, &total), TD_S_OK);
  EXPECT_EQ(total, 777u);
  EXPECT_EQ(Export<decltype(::DestroyTransfer)>(435)(t), TD_S_OK);
  EXPECT_EQ(Completions().size(), 1u);
}

// The transfer twins leave the library-wide lock before they wait: a
// completion function that calls a handle function (which takes that lock)
// while a twin waits for its transfer must not hang either of them.
TEST_F(Transfer, TwinsThatWaitLetTheCompletionUseHandles) {
  TDLINK h = Open(kHost2);
  UseLinkInCompletion(h, api_->IsLinkConnected);
  const tdstring up = LocalFile("up.bin", 300000);
  for (int twin : {1422, 1425}) {
    SCOPED_TRACE(twin);
    ResetCompletions();
    HostOk("@127.0.0.2 file-fault slow 1000000");
    TDTRANSFER t = nullptr;
    ASSERT_EQ(
        Export<UploadTwin>(1421)(h, &t, up.c_str(), Text("lock.bin").c_str(), &CompletedUsingLink),
        TD_S_OK);
    auto waiting = std::async(std::launch::async, [&] { return Export<TransferTwin>(twin)(h, t); });
    if (waiting.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "twin " << twin << " and the completion function hang";
      std::fflush(nullptr);
      std::_Exit(1);  // the threads cannot be ended any other way
    }
    EXPECT_EQ(waiting.get(), TD_S_OK);
    if (twin == 1425) {
      EXPECT_EQ(x_->DestroyTransfer(t), TD_S_OK);
    }
    const std::vector<Completion> calls = Completions();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].result, 0) << "-1: the handle function failed inside the completion";
    HostOk("@127.0.0.2 file-clear");
  }
  EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
}

}  // namespace
}  // namespace td::test

// Hostile and broken hosts against the built library, through handles: the
// waits of a call on connections of its own, which closing the handle or
// unloading the library must end at once; replies with a payload the call
// does not take, which must shift no later answer; replies that hold the
// result alone, which must leave no output of the caller's standing.
#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "api/catalogue/rows.h"
#include "connection/commands.h"
#include "tests/connection/guarded_call.h"
#include "tests/remote/twin_call.h"
#include "tests/transfer/transfer_fixture.h"

namespace td::test {
namespace {

using Hostile = TransferTest;

// A call that waits on a connection of its own returns this soon after the
// stop: it ends at that wait, whatever the host does. ThreadSanitizer slows
// every step of the unload before the stop some tenfold.
#if defined(__SANITIZE_THREAD__)
constexpr long kEndedMs = 1000;
#else
constexpr long kEndedMs = 100;
#endif
// How long the waiting call is left alone first: it must be waiting by then.
constexpr uint32_t kSettleMs = 300;

// A call on a thread of its own.
class CallInFlight {
 public:
  explicit CallInFlight(std::function<int32_t()> call)
      : thread_([this, call] {
          result_ = call();
          returned_ = Clock::now();
          done_ = true;
        }) {}
  ~CallInFlight() {
    if (thread_.joinable()) thread_.join();
  }
  bool done() const { return done_.load(); }
  // Joins the call; its result, and how long after `since` it returned.
  int32_t Finish(Clock::time_point since, long* ms) {
    thread_.join();
    *ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(returned_ - since).count());
    return result_;
  }

 private:
  std::atomic<bool> done_{false};
  int32_t result_ = 0;
  Clock::time_point returned_;
  std::thread thread_;
};

// The waits that CloseLink and the unload must reach: the connection of a
// download's start whose host accepts it and never sends the file header,
// and a file query's own connection that is never answered. Neither has a
// wait limit of its own; the handle's limit is 3 s.
class HostileWaits : public Hostile {
 protected:
  using Call = std::function<int32_t()>;
  struct Case {
    const char* what;
    // The call on handle `h`, whose host holds the remote file "f.bin",
    // bound here (the library may go away while it runs). It returns its
    // result when it failed as it must (its outputs tell), else 1.
    std::function<Call(TDLINK h)> bind;
  };
  std::vector<Case> Cases() {
    return {
        {"a download whose host never sends the file header",
         [this](TDLINK h) -> Call {
           UploadTwin* download = Export<UploadTwin>(1434);
           const tdstring local = LocalPath("down.bin");
           return [download, h, local] {
             TDTRANSFER t = kUntouched;
             const TDRESULT r = download(h, &t, local.c_str(), Text("f.bin").c_str(), &Completed);
             return t == nullptr ? r : 1;
           };
         }},
        {"a file query that is never answered",
         [this](TDLINK h) -> Call {
           QueryTwin* query = Export<QueryTwin>(1440);
           return [query, h] {
             uint32_t answer = 99;
             uint16_t status = 0;
             const TDRESULT r = query(h, Text("f.bin").c_str(), &answer, &status);
             return answer == 99 && status == TCP_STOPPED ? r : 1;
           };
         }},
    };
  }
  // A handle on host 2 with the remote file "f.bin", and the silent fault set.
  TDLINK SilentHandle() {
    TDLINK h = Open(kHost2, 3000);
    const tdstring up = LocalFile("f.bin", 1000);
    TDTRANSFER t = nullptr;
    EXPECT_EQ(Export<UploadTwin>(1421)(h, &t, up.c_str(), Text("f.bin").c_str(), &Completed),
              TD_S_OK);
    if (t) {
      EXPECT_EQ(Finish(t), 0);
    }
    HostOk("@127.0.0.2 file-fault silent once");
    return h;
  }
};

TEST_F(HostileWaits, CloseLinkAndTheUnloadEndACallThatWaitsOnAConnectionOfItsOwn) {
  for (const bool unload : {false, true}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.what) +
                   (unload ? ", ended by the unload" : ", ended by CloseLink"));
      TDLINK h = SilentHandle();
      CallInFlight call(c.bind(h));
      platform::SleepMs(kSettleMs);
      ASSERT_FALSE(call.done()) << "the call waits for the host";
      const auto start = Clock::now();
      if (unload) {
        x_.reset();
        api_.reset();
        EXPECT_TRUE(call.done()) << "the call returned before the library went away";
      } else {
        EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
      }
      long ms = 0;
      EXPECT_EQ(call.Finish(start, &ms), TD_E_FAIL);
      EXPECT_LT(ms, kEndedMs);
      EXPECT_EQ(Settled(0, &OpenConnections, kHost2), 0) << "every connection was closed";
      HostOk("@127.0.0.2 file-clear");
      if (unload) {
        // The next case on a library loaded afresh (TearDown checks that
        // the last one is gone).
        api_ = std::make_unique<RemoteApi>();
        ASSERT_TRUE(api_->library.loaded());
        x_ = std::make_unique<TransferApi>(api_->library);
      }
    }
  }
}

// A reply with more payload than its call takes (8 bytes where a set-up
// reply and the answer to 48 carry none; past the 2048 bytes of the answer
// to 49) fails that call; each of the ten calls after it gets its own
// answer, not the one before it.
TEST_F(Hostile, AReplyWithAPayloadTheCallDoesNotTakeShiftsNoLaterAnswer) {
  struct Case {
    const char* what;
    const char* fault;
    std::function<bool(TDLINK)> fails;  // the call on the handle failed as it must
  };
  const Case cases[] = {
      {"an upload's set-up", "file-fault extra 8 once",
       [this](TDLINK h) {
         TDTRANSFER t = kUntouched;
         const tdstring up = LocalFile("up.bin", 100);
         return Export<UploadTwin>(1421)(h, &t, up.c_str(), Text("u.bin").c_str(), &Completed) ==
                    TD_E_FAIL &&
                t == nullptr;
       }},
      {"a download's set-up", "file-fault extra 8 once",
       [this](TDLINK h) {
         TDTRANSFER t = kUntouched;
         const tdstring down = LocalPath("down.bin");
         return Export<UploadTwin>(1434)(h, &t, down.c_str(), Text("d.bin").c_str(), &Completed) ==
                    TD_E_FAIL &&
                t == nullptr;
       }},
      {"the answer to 48", "file-fault extra 8 once",
       [this](TDLINK h) { return Export<FileRequestTwin>(1430)(h, 7) == 7; }},
      {"the answer to 49", "file-fault extra 4000 once",
       [this](TDLINK h) {
         TDTRANSFER t = kUntouched;
         const tdstring down = LocalPath("down.bin");
         return Export<RequestTwin>(1433)(h, &t, 0, down.c_str(), &Completed) == 1 &&
                t == kUntouched;
       }},
  };
  TDLINK h = Open(kHost2, 3000);
  // d.bin on the host, so that only the fault can fail its download.
  const tdstring d = LocalFile("d.bin", 100);
  TDTRANSFER put = nullptr;
  ASSERT_EQ(Export<UploadTwin>(1421)(h, &put, d.c_str(), Text("d.bin").c_str(), &Completed),
            TD_S_OK);
  ASSERT_EQ(Finish(put), 0);
  for (int item = 1; item <= 10; ++item)
    HostOk("@127.0.0.2 set " + std::to_string(100 + item) + " " + std::to_string(1000 + item));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostOk(std::string("@127.0.0.2 ") + c.fault);
    EXPECT_TRUE(c.fails(h));
    for (int item = 1; item <= 10; ++item) {
      int32_t value = 0;
      EXPECT_EQ(ReadItem(h, 100 + item, &value), TD_S_OK) << "call " << item;
      EXPECT_EQ(value, 1000 + item) << "call " << item;
    }
  }
  EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
  EXPECT_TRUE(Completions().empty()) << "no transfer started";
}

// Every twin whose command fills outputs, answered with the result alone:
// the host's result comes back, every output holds zeros (a count none, a
// text an empty terminated one), and nothing is written past any output.
TEST_F(Hostile, AResultOnlyReplyLeavesNoOutputOfTheCallersStanding) {
  // The host services' commands too: the model answers them with S_OK.
  HostOk("@127.0.0.3 host-defaults model");
  TDLINK h = Open(kHost3, 3000);
  HostOk("@127.0.0.3 fault * truncate 4");
  std::set<int32_t> walked;
  for (const CatalogueRow& row : kExportRows) {
    if (!row.twin || row.aliasOf != 0 || row.command <= 0) continue;
    // The fixed-argument variants send their target's command, walked there.
    if (row.pattern == kFixedFirst || row.pattern == kFixedNextOfFourth) continue;
    const CommandRow* command = FindCommandRow(static_cast<uint16_t>(row.command));
    ASSERT_NE(command, nullptr);
    if (row.argc != command->arity) continue;  // hand-written with arguments of its own
    GuardedCall call(*command);
    if (!call.HasOutputs()) continue;
    const int32_t twin = TwinOrdinal(row);
    SCOPED_TRACE("twin " + std::to_string(twin) + " (command " + std::to_string(row.command) + ")");
    Invoker invoke = TwinInvokerFor(twin);
    ASSERT_NE(invoke, nullptr);
    std::vector<intptr_t> words{reinterpret_cast<intptr_t>(h)};
    for (uintptr_t a : call.args()) words.push_back(static_cast<intptr_t>(a));
    const int32_t result = invoke(Resolve(twin), words.data());
    call.Check(4, result, TD_S_OK);
    if (HasFailure()) break;
    walked.insert(twin);
  }
  // Among them the host services' records, values and texts.
  for (int32_t twin : {1346, 1364, 1366}) EXPECT_TRUE(walked.count(twin)) << twin;
  EXPECT_EQ(Field(HostOk("@127.0.0.3 stats"), "bad"), 0) << "every request was readable";
}

}  // namespace
}  // namespace td::test

// Handles that do not wait for each other: calls on different handles run
// at the same time, a host that stops answering holds up only its own
// handle, and closing a handle or unloading the library ends a call that
// waits for such a host.
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "tests/remote/remote_fixture.h"

namespace td::test {
namespace {

using FileRequestTwin = int32_t TDAPI_CALL(TDLINK, int32_t);  // 1430: packet type 48

// What a call that has nothing to wait for may take on a loaded machine.
constexpr long kPromptMs = 400;

class HandleConcurrency : public RemoteTest {
 protected:
  // Starts ReadItem on `h` on a thread of its own; Finish() joins it and
  // gives its result and how long it took.
  class CallInFlight {
   public:
    // The export is bound here: the test may unload the library meanwhile.
    CallInFlight(HandleConcurrency& test, TDLINK h)
        : read_(test.Export<ReadItemTwin>(1010)), thread_([this, h] {
            const auto start = Clock::now();
            int32_t value = 0;
            result_ = read_(h, 7, &value);
            ms_ = ElapsedMs(start);
            done_ = true;
          }) {}
    ~CallInFlight() {
      if (thread_.joinable()) thread_.join();
    }
    bool done() const { return done_.load(); }
    TDRESULT Finish(long* ms) {
      thread_.join();
      *ms = ms_;
      return result_;
    }

   private:
    ReadItemTwin* const read_;
    std::atomic<bool> done_{false};
    TDRESULT result_ = 0;
    long ms_ = 0;
    std::thread thread_;
  };
};

// The host at 127.0.0.2 receives every request and answers none, while
// its connections stay open.
void SilenceHost2() { HostOk("@127.0.0.2 fault * silence"); }

TEST_F(HandleConcurrency, ASilentHostHoldsUpNoOtherHandle) {
  TDLINK silent = Open(kHost2, 0);  // no wait limit: its call waits until ended
  TDLINK live = Open(kHost3);
  SilenceHost2();
  CallInFlight stuck(*this, silent);
  platform::SleepMs(100);
  ASSERT_FALSE(stuck.done());

  struct Case {
    const char* what;
    std::function<bool()> call;
  };
  const Case cases[] = {
      {"a twin on a live host",
       [&] {
         int32_t value = 0;
         return ReadItem(live, 1, &value) == TD_S_OK && value == 0x10000 + 4 * 16 + 2;
       }},
      {"a transfer set-up twin on a live host",
       [&] { return Export<FileRequestTwin>(1430)(live, 5) != 5; }},
      {"ValidateLink of the silent handle", [&] { return api_->ValidateLink(silent) == TD_S_OK; }},
      {"IsLinkConnected of the silent handle",
       [&] {
         int32_t connected = 0;
         return api_->IsLinkConnected(silent, &connected) == TD_S_OK && connected == 1;
       }},
      {"OpenLink and CloseLink of another handle",
       [&] {
         TDLINK h = nullptr;
         return api_->OpenLink(Text(kHost3).c_str(), &h, 1000) == TD_S_OK &&
                api_->CloseLink(h) == TD_S_OK;
       }},
      {"DisconnectLink and ReconnectLink of the live handle",
       [&] {
         return api_->DisconnectLink(live) == TD_S_OK &&
                api_->ReconnectLink(live, Text(kHost3).c_str()) == TD_S_OK;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = Clock::now();
    EXPECT_TRUE(c.call());
    EXPECT_LT(ElapsedMs(start), kPromptMs);
  }
  EXPECT_FALSE(stuck.done()) << "the silent host's call still waits";

  const auto start = Clock::now();
  EXPECT_EQ(api_->CloseLink(silent), TD_S_OK);
  EXPECT_LT(ElapsedMs(start), kPromptMs) << "CloseLink does not wait for the host";
  long ms = 0;
  EXPECT_EQ(stuck.Finish(&ms), TD_E_FAIL);
  EXPECT_LT(ElapsedMs(start), 1500) << "the call in flight was ended";
  EXPECT_EQ(api_->ValidateLink(silent), TD_E_FAIL);
  EXPECT_EQ(Settled(0, &OpenConnections, kHost2), 0) << "its connection was closed and freed";
  EXPECT_EQ(api_->ReleaseLibrary(), 0) << "only the live handle still counts";
}

// Closing a handle ends its call in progress wherever that call waits, and
// the call's thread frees the connection when it returns (under
// AddressSanitizer a use after that would be reported).
TEST_F(HandleConcurrency, CloseLinkEndsTheCallInFlight) {
  struct Case {
    const char* what;
    const char* host;
    const char* fault;
    int32_t timeoutMs;
  };
  const Case cases[] = {
      {"waiting for a reply without limit", kHost2, "fault * silence", 0},
      {"receiving again after each time-out", kHost2, "fault * silence", 300},
      {"reconnecting to a host that closes each connection", kHost2, "fault * close", 300},
      // On a host of its own: its connection stays busy until the delay is over.
      {"waiting for a reply that comes late", "127.0.0.4", "fault * delay 3000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = std::string("@") + c.host + " ";
    HostOk(at + "clear");
    TDLINK h = Open(c.host, c.timeoutMs);
    HostOk(at + c.fault);
    CallInFlight call(*this, h);
    platform::SleepMs(300);
    EXPECT_FALSE(call.done());
    const auto start = Clock::now();
    EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
    long ms = 0;
    EXPECT_EQ(call.Finish(&ms), TD_E_FAIL);
    // The longest wait a stopped call can be in is one reconnect pause (1 s).
    EXPECT_LT(ElapsedMs(start), 1500);
    EXPECT_EQ(api_->CloseLink(h), TD_E_FAIL) << "closed once";
    int32_t value = 0;
    EXPECT_EQ(ReadItem(h, 1, &value), TD_E_FAIL);
  }
  EXPECT_EQ(api_->ReleaseLibrary(), -1) << "every handle's count was taken back";
}

// A reconnect without wait limit to a host that takes no connection waits
// as long as the system tries; closing the handle ends it all the same.
TEST_F(HandleConcurrency, CloseLinkEndsAReconnectWithoutLimit) {
  TDLINK h = Open(kHost2, 0);
  ASSERT_EQ(api_->DisconnectLink(h), TD_S_OK);
  SilentPeer peer;
  EXPECT_TRUE(peer.ok());
  std::atomic<bool> done{false};
  TDRESULT result = TD_S_OK;
  std::thread reconnect([&] {
    result = api_->ReconnectLink(h, Text(kSilentHost).c_str());
    done = true;
  });
  platform::SleepMs(300);
  EXPECT_FALSE(done.load()) << "the connect waits for the peer";
  const auto start = Clock::now();
  EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
  reconnect.join();
  EXPECT_EQ(result, TD_E_FAIL);
  EXPECT_LT(ElapsedMs(start), 1500);
}

// An alarm receiver that closes the handle its alarm came on: it runs on
// that handle's alarm thread, which must not wait for itself nor be freed
// under its feet (AddressSanitizer would report a use after the free).
decltype(RemoteApi::CloseLink) gCloseLink = nullptr;
TDLINK gClosedByReceiver = nullptr;
std::atomic<TDRESULT> gReceiverClose{1};
void TDAPI_CALL CloseOwnHandle(intptr_t, int32_t, int32_t) {
  gReceiverClose = gCloseLink(gClosedByReceiver);
}

TEST_F(HandleConcurrency, AnAlarmReceiverMayCloseItsOwnHandle) {
  TDLINK h = Open(kHost2);
  gCloseLink = api_->CloseLink;
  gClosedByReceiver = h;
  gReceiverClose = 1;
  int32_t index = 0;
  ASSERT_EQ(Export<RegisterTwin>(1039)(h, reinterpret_cast<intptr_t>(&CloseOwnHandle), 0, &index),
            TD_S_OK);
  HostOk("@127.0.0.2 alarm 1 2 3");
  const auto start = Clock::now();
  while (gReceiverClose.load() == 1 && ElapsedMs(start) < 3000) platform::SleepMs(10);
  EXPECT_EQ(gReceiverClose.load(), TD_S_OK) << "CloseLink returned to the receiver";
  EXPECT_EQ(api_->ValidateLink(h), TD_E_FAIL);
  EXPECT_EQ(Settled(0, &OpenConnections, kHost2), 0) << "its connection was closed and freed";
  TDLINK other = Open(kHost2);
  int32_t value = 0;
  EXPECT_EQ(ReadItem(other, 1, &value), TD_S_OK) << "the host's next handle works";
}

// Calls on different handles overlap; calls on one handle stay one after the other.
TEST_F(HandleConcurrency, OnlyCallsOnOneHandleWaitForEachOther) {
  TDLINK h2 = Open(kHost2), h3 = Open(kHost3);
  HostOk("@127.0.0.2 fault 4 delay 300");
  HostOk("@127.0.0.3 fault 4 delay 300");
  struct Case {
    const char* what;
    TDLINK first, second;
    long minMs, maxMs;
  };
  const Case cases[] = {
      {"two handles", h2, h3, 280, 550},
      {"one handle", h2, h2, 580, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = Clock::now();
    CallInFlight a(*this, c.first), b(*this, c.second);
    long msA = 0, msB = 0;
    EXPECT_EQ(a.Finish(&msA), TD_S_OK);
    EXPECT_EQ(b.Finish(&msB), TD_S_OK);
    const long ms = ElapsedMs(start);
    EXPECT_GE(ms, c.minMs);
    EXPECT_LT(ms, c.maxMs);
  }
}

// Each handle costs its two buffers and its alarm thread's stack of address
// space. Under Wine, whose threads cost about a megabyte more than their
// stacks, a 32-bit test program with the default stacks (2 MiB reserved for
// each thread) ran out of its 2 GiB at 371 handles; with the library's own
// stacks at 457 (on Windows itself about 800).
TEST_F(HandleConcurrency, ManyHandlesFitInOneProcess) {
  constexpr int kHandles = 420;
  const char* const hosts[] = {kHost2, kHost3, "127.0.0.4"};
  std::vector<TDLINK> open;
  for (int i = 0; i < kHandles; ++i) {
    TDLINK h = nullptr;
    if (api_->OpenLink(Text(hosts[i % 3]).c_str(), &h, 2000) != TD_S_OK) break;
    open.push_back(h);
  }
  EXPECT_EQ(open.size(), static_cast<size_t>(kHandles));
  int32_t value = 0;
  if (!open.empty()) {
    EXPECT_EQ(ReadItem(open.back(), 1, &value), TD_S_OK) << "the last one works";
  }
  for (TDLINK h : open) EXPECT_EQ(api_->CloseLink(h), TD_S_OK);
}

// Unloading the library ends a call that waits for a silent host, and
// returns only once that call has left the library.
TEST_F(HandleConcurrency, UnloadEndsTheCallInFlight) {
  TDLINK h = Open(kHost2, 0);
  Open(kHost3);
  SilenceHost2();
  CallInFlight call(*this, h);
  platform::SleepMs(200);
  ASSERT_FALSE(call.done());
  const auto start = Clock::now();
  api_.reset();  // TearDown checks that the library is gone
  EXPECT_TRUE(call.done()) << "the call returned before the library went away";
  long ms = 0;
  EXPECT_EQ(call.Finish(&ms), TD_E_FAIL);
  EXPECT_LT(ElapsedMs(start), 5000);
  EXPECT_EQ(Settled(0, &OpenConnections, kHost2), 0);
  EXPECT_EQ(Settled(0, &OpenConnections, kHost3), 0);
}

}  // namespace
}  // namespace td::test

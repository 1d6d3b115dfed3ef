// The system calls of a timed wait on POSIX: a wait with a limit sleeps in
// poll for the whole limit, a few calls at most, rather than ending the
// last fraction of a millisecond in calls that wait no time at all. The
// program counts the poll calls of the waiting thread through a poll of its
// own, which the platform code linked into it calls, and which hands each
// call on to the C library's.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/dynlib.h"
#include "platform/event.h"
#include "support.h"

namespace {

// Counting is on only on the thread that measures.
thread_local bool tCounting = false;
std::atomic<int> gPolls{0};

using PollFn = int (*)(void* fds, unsigned long count, int timeoutMs);

PollFn LibraryPoll() {
  static const PollFn poll = reinterpret_cast<PollFn>(
      td::platform::FindExportByName(td::platform::LoadLibraryByName(u"libc.so.6"), "poll"));
  return poll;
}

}  // namespace

// The C library's signature (struct pollfd *, nfds_t, int), spelled without
// its header: only the name and the machine words matter to the linker.
extern "C" int poll(void* fds, unsigned long count, int timeoutMs) {
  if (tCounting) ++gPolls;
  return LibraryPoll()(fds, count, timeoutMs);
}

namespace td {
namespace {

constexpr int kWaitMs = 200;
// A wait may take one poll for its limit and one more after a wake-up that
// brought nothing; hundreds mean it spun.
constexpr int kFewPolls = 4;

// Counts the polls of `wait` on this thread; *ms: how long it took.
template <class Wait>
int CountPolls(Wait&& wait, long* ms) {
  gPolls = 0;
  tCounting = true;
  const auto start = test::Clock::now();
  wait();
  *ms = test::ElapsedMs(start);
  tCounting = false;
  return gPolls.load();
}

TEST(TimedWait, SleepsInAFewPollsForItsWholeLimit) {
  ASSERT_NE(LibraryPoll(), nullptr);
  platform::EventHandle event = platform::CreateEvent(true, false);
  ASSERT_NE(event, nullptr);
  CTCPFunction endpoint;
  endpoint.SetTimeout(kWaitMs);
  platform::SocketHandle peer = test::AttachToPeer(endpoint);
  ASSERT_NE(peer, platform::kInvalidSocket);

  struct Case {
    const char* what;
    std::function<void()> wait;
  } cases[] = {
      {"an event wait",
       [&] { EXPECT_EQ(platform::WaitForEvents(&event, 1, kWaitMs), platform::kWaitTimeout); }},
      {"an endpoint's receive wait",
       [&] {
         unsigned char byte;
         uint32_t count = 0;
         EXPECT_EQ(endpoint.WaitReceive(&byte, 1, &count), TCP_RECV_TIMEOUT);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    long ms = 0;
    const int polls = CountPolls(c.wait, &ms);
    EXPECT_GE(ms, kWaitMs - 1);
    EXPECT_GE(polls, 1);
    EXPECT_LE(polls, kFewPolls);
  }
  test::CloseRaw(peer);
  platform::CloseEvent(event);
}

}  // namespace
}  // namespace td

#include "transport/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace td {
namespace {

// A body that runs until released, recording where OnFinish ran.
class Worker : public CThread {
 public:
  // Lets the body return even when a failed ASSERT leaves the test early; otherwise it would loop
  // for good.
  ~Worker() override { Release(); }
  void GetWaitTimeout(int* ms) override { *ms = waitMs; }
  void Run() override {
    ranOn = platform::CurrentThreadId();
    while (!released.load()) platform::SleepMs(1);
  }
  void OnFinish() override {
    finishedOn = platform::CurrentThreadId();
    ++finishes;
  }
  void Release() { released = true; }

  int waitMs = -1;
  std::atomic<bool> released{false};
  std::atomic<uint32_t> ranOn{0}, finishedOn{0};
  std::atomic<int> finishes{0};
};

TEST(Worker, StartTwiceWhileTheBodyRuns) {
  Worker w;
  ASSERT_TRUE(w.Start());
  EXPECT_FALSE(w.Start());
  w.Release();
  EXPECT_TRUE(w.WaitForEnd());
  EXPECT_TRUE(w.Start());  // again once the body has returned
  // released is still true from the first run, so the second body ends without needing this call.
  w.Release();
  EXPECT_TRUE(w.WaitForEnd());
  EXPECT_EQ(w.finishes.load(), 2);
}

TEST(Worker, WaiterCallsOnFinishOnceOnItsOwnThread) {
  Worker w;
  ASSERT_TRUE(w.Start());
  std::thread releaser([&] {
    // The delay gives the main thread time to become the waiter before the body ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    w.Release();
  });
  EXPECT_TRUE(w.WaitForEnd());
  releaser.join();
  EXPECT_EQ(w.finishes.load(), 1);
  EXPECT_EQ(w.finishedOn.load(), platform::CurrentThreadId());
  EXPECT_EQ(w.ranOn.load(), w.threadId);
}

// A body that ends at once: its thread finds its own handle and id stored
// when OnFinish runs, as a completion that destroys the object needs them
// (to tell that it runs on the thread, and not wait for itself).
class QuickWorker : public CThread {
 public:
  void GetWaitTimeout(int* ms) override { *ms = -1; }
  void Run() override {}
  void OnFinish() override {
    sawOwnThread = threadHandle != nullptr && threadId == platform::CurrentThreadId();
    finished = true;
  }
  std::atomic<bool> sawOwnThread{false}, finished{false};
};

TEST(Worker, AThreadThatEndsAtOnceSeesItsOwnHandleAndId) {
  // Repeated because a race between storing the handle and a body that ends at once would show
  // only now and then.
  for (int i = 0; i < 300; ++i) {
    QuickWorker w;
    ASSERT_TRUE(w.Start());
    while (!w.finished.load()) platform::SleepMs(0);
    ASSERT_TRUE(w.sawOwnThread.load()) << "start " << i;
  }
}

TEST(Worker, IdleWaitReturnsAtOnceWithoutOnFinish) {
  Worker w;
  EXPECT_TRUE(w.WaitForEnd());
  EXPECT_TRUE(w.WaitForEndTimed());
  EXPECT_EQ(w.finishes.load(), 0);
}

TEST(Worker, BodyEndingUnwatchedFinishesOnTheWorkerThread) {
  Worker w;
  ASSERT_TRUE(w.Start());
  w.Release();
  // Polls for up to 2000 short sleeps instead of calling WaitForEnd, which could make this thread
  // the one that runs OnFinish.
  for (int i = 0; i < 2000 && w.finishes.load() == 0; ++i) platform::SleepMs(1);
  EXPECT_EQ(w.finishes.load(), 1);
  EXPECT_EQ(w.finishedOn.load(), w.threadId);
  EXPECT_TRUE(w.WaitForEnd());  // nothing running any more: no second call
  EXPECT_EQ(w.finishes.load(), 1);
}

TEST(Worker, TimedWaitRunsOutWithoutOnFinishThenTheWorkerCallsIt) {
  Worker w;
  w.waitMs = 50;
  ASSERT_TRUE(w.Start());
  EXPECT_FALSE(w.WaitForEndTimed());
  w.waitMs = 0;
  EXPECT_FALSE(w.WaitForEndTimed());
  // A wait that ran out must not have called OnFinish; after Release the call falls to the worker
  // thread.
  EXPECT_EQ(w.finishes.load(), 0);
  w.Release();
  for (int i = 0; i < 2000 && w.finishes.load() == 0; ++i) platform::SleepMs(1);
  EXPECT_EQ(w.finishes.load(), 1);
}

class Vetoed : public Worker {
 public:
  void OnBeforeStart(bool* veto) override { *veto = true; }
};

TEST(Worker, VetoRefusesTheStart) {
  Vetoed w;
  EXPECT_FALSE(w.Start());
  {
    platform::Lock state(w.stateLock);
    EXPECT_FALSE(w.running);
  }
  EXPECT_EQ(w.threadHandle, nullptr);
}

TEST(Worker, DefaultOperationsCallTheHooks) {
  struct Plain : CThread {
    void GetWaitTimeout(int* ms) override { *ms = -1; }
    void Run() override {}
  } plain;
  // Static because lambdas without captures can still reach them; reset below so that a repeated
  // run of the test starts from zero.
  static std::atomic<int> starts, finishes;
  starts = 0;
  finishes = 0;
  plain.startHook = [](CThread*) { ++starts; };
  plain.finishHook = [](CThread*) { ++finishes; };
  ASSERT_TRUE(plain.Start());
  EXPECT_TRUE(plain.WaitForEnd());
  // The body may be over before WaitForEnd begins, leaving the finish hook to the worker thread,
  // so the count is polled.
  for (int i = 0; i < 2000 && finishes.load() == 0; ++i) platform::SleepMs(1);
  EXPECT_EQ(starts.load(), 1);
  EXPECT_EQ(finishes.load(), 1);
}

}  // namespace
}  // namespace td

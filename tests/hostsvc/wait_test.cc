// Ordinal 66 and twin 1066: the wait for the controller host process, with a
// real process holding the "TDHost" mutex, and the host's own wait remotely.
#include <cstring>

#include "hostsvc_fixture.h"

namespace td::test {
namespace {

constexpr int kProcessSlot = 97;
constexpr int32_t kSlotFailure = static_cast<int32_t>(0x80041234u);

class WaitHostExit : public HostServiceTest {};

TEST_F(WaitHostExit, WithoutAHolderSucceedsAtOnceAndLeavesTheLibraryAlone) {
  const auto start = Clock::now();
  EXPECT_EQ(hs_->WaitHostExit(10000), TD_S_OK);
  EXPECT_LT(ElapsedMs(start), 2000);
  EXPECT_EQ(controller_->controllersCreated, 0);
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(api_->ReleaseLibrary(), -1) << "the count was not raised";
}

// The holder ends within the time or after it; either way the library ends
// uninitialised with the controller released and the settings step's count.
TEST_F(WaitHostExit, AgainstAHolderThatEndsWithinOrAfterTheTime) {
  struct Case {
    int holdMs;
    int32_t waitMs;
    int32_t result;
    long atLeastMs, belowMs;
  };
  for (const Case c :
       {Case{700, 15000, TD_S_OK, 300, 10000}, Case{4000, 300, TD_E_FAIL, 250, 3500}}) {
    SCOPED_TRACE("hold " + std::to_string(c.holdMs) + " ms, wait " + std::to_string(c.waitMs) +
                 " ms");
    std::memset(controller_, 0, sizeof *controller_);
    Holder holder(c.holdMs);
    ScriptIntWrite(kProcessSlot, 0, static_cast<int32_t>(holder.pid()));
    const auto start = Clock::now();
    EXPECT_EQ(hs_->WaitHostExit(c.waitMs), c.result);
    const long took = ElapsedMs(start);
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LT(took, c.belowMs);
    EXPECT_EQ(CallsOfSlot(kProcessSlot), 1);
    EXPECT_EQ(controller_->controllersCreated, 1);
    EXPECT_EQ(controller_->controllersAlive, 0) << "released by the uninitialisation";
    int32_t value = 0;
    EXPECT_EQ(api_->ReadItem(1, &value), TD_E_FAIL) << "uninitialised";
    EXPECT_EQ(api_->ReleaseLibrary(), 0) << "the settings step's increment stayed";
  }
}

TEST_F(WaitHostExit, StopsBeforeTheWaitWhenTheControllerCannotAnswer) {
  Holder holder(1500);
  // A failing slot 97 is handed back and the library stays initialised.
  controller_->controllerResults[kProcessSlot] = kSlotFailure;
  EXPECT_EQ(hs_->WaitHostExit(10000), kSlotFailure);
  int32_t value = 0;
  EXPECT_EQ(api_->ReadItem(1, &value), TD_S_OK) << "still initialised";
  EXPECT_EQ(controller_->controllersAlive, 1);
  EXPECT_EQ(api_->ReleaseLibrary(), 0);
}

TEST_F(WaitHostExit, FailsWhenNoControllerCanBeCreated) {
  Holder holder(1500);
  controller_->createResult = static_cast<int32_t>(0x80040154u);
  EXPECT_EQ(hs_->WaitHostExit(10000), TD_E_FAIL);
  EXPECT_EQ(CallsOfSlot(kProcessSlot), 0);
}

TEST_F(WaitHostExit, AProcessIdOfNoProcessCountsAsEnded) {
  Holder holder(1500);
  ScriptIntWrite(kProcessSlot, 0, 0x7FFFFFF0);
  const auto start = Clock::now();
  EXPECT_EQ(hs_->WaitHostExit(10000), TD_S_OK);
  EXPECT_LT(ElapsedMs(start), 1000);
  int32_t value = 0;
  EXPECT_EQ(api_->ReadItem(1, &value), TD_E_FAIL) << "uninitialised all the same";
}

// In remote mode (and on a handle) the host waits for its own process.
TEST_F(WaitHostExit, RemotelyTheHostWaits) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  TDLINK h = Open(kHost2);
  struct Case {
    const char* process;
    int32_t waitMs, result;
  };
  for (const Case c : {Case{"none", 5000, TD_S_OK}, Case{"300", 5000, TD_S_OK},
                       Case{"never", 200, TD_E_FAIL}, Case{"5000", 200, TD_E_FAIL}}) {
    SCOPED_TRACE(std::string("host process ") + c.process + ", wait " + std::to_string(c.waitMs));
    HostOk(std::string("host-process ") + c.process);
    HostOk(std::string("@127.0.0.2 host-process ") + c.process);
    EXPECT_EQ(hs_->WaitHostExit(c.waitMs), c.result);
    EXPECT_EQ(Word(LastRequest(kHost1, 87), 4), c.waitMs);
    EXPECT_EQ(hs_->Api1066(h, c.waitMs), c.result);
    EXPECT_EQ(Word(LastRequest(kHost2, 87), 4), c.waitMs);
  }
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(hs_->Api1066(nullptr, 10), TD_E_FAIL);
}

}  // namespace
}  // namespace td::test

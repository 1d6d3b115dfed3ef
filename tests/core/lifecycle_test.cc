// Local initialisation, its counterpart and unloading, with the recording
// controller and the extension library on the search path.
#include <thread>

#include "core_fixture.h"

namespace td::test {
namespace {

constexpr TDRESULT kAccessDenied = static_cast<TDRESULT>(0x80070005u);

class Lifecycle : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(IsFoundByName(kUserDllName)) << "the extension must be on the search path here";
  }
};

TEST_F(Lifecycle, InitLocalTwiceCountsTwoAndCreatesOnce) {
  auto api = Load();
  EXPECT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(controller_->controllersCreated, 1);
  ASSERT_NE(Extension(), nullptr);
  EXPECT_EQ(Extension()->factoryCalls, 1);
  // 218 returns the new count: 2 - 1.
  EXPECT_EQ(api->ReleaseLibrary(), 1);
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}

TEST_F(Lifecycle, InitAfterReleaseCreatesNothingNew) {
  auto api = Load();
  EXPECT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(api->ReleaseLibrary(), 0);
  // 218 released nothing: the library stays Local with its extension.
  EXPECT_TRUE(IsModuleLoaded(kUserDllName));
  EXPECT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(controller_->controllersCreated, 1);
  ASSERT_NE(Extension(), nullptr);
  EXPECT_EQ(Extension()->factoryCalls, 1);
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}

TEST_F(Lifecycle, ReleaseOnFreshLibraryIsNotBoundedBelow) {
  auto api = Load();
  EXPECT_EQ(api->ReleaseLibrary(), -1);
  EXPECT_EQ(api->ReleaseLibrary(), -2);
  // Raising the count to -1 is not raising it to 1: no work, not initialised.
  EXPECT_EQ(api->InitLocal(), TD_E_FAIL);
  EXPECT_EQ(controller_->controllersCreated, 0);
  EXPECT_FALSE(IsModuleLoaded(kUserDllName));
  EXPECT_EQ(api->ReleaseLibrary(), -2);
}

TEST_F(Lifecycle, FailedCreationLeavesCountAndStateAsBefore) {
  controller_->createResult = TD_E_OUTOFMEMORY;
  auto api = Load();
  EXPECT_EQ(api->InitLocal(), TD_E_FAIL);
  EXPECT_EQ(controller_->controllersCreated, 0);
  EXPECT_FALSE(IsModuleLoaded(kUserDllName));  // the extension is not tried
  int32_t value = 0;
  ASSERT_NE(api->ReadItem, nullptr);
  EXPECT_EQ(api->ReadItem(1, &value), TD_E_FAIL);  // still uninitialised
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(api->ReleaseLibrary(), -1);
}

TEST_F(Lifecycle, CatalogueCallsReachTheControllerAfterInit) {
  ScriptIntWrite(kReadItemSlot, 1, 77);
  controller_->controllerResults[kReadItemSlot] = kAccessDenied;
  auto api = Load();
  ASSERT_NE(api->ReadItem, nullptr);
  int32_t value = 0;
  EXPECT_EQ(api->ReadItem(12, &value), TD_E_FAIL);  // before initialisation: nothing reached
  EXPECT_EQ(controller_->callCount, 0);
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(api->ReadItem(12, &value), kAccessDenied);  // the slot's result, unchanged
  EXPECT_EQ(value, 77);
  ASSERT_EQ(controller_->callCount, 1);
  const TdRecordedCall& call = controller_->calls[0];
  EXPECT_EQ(call.slot, kReadItemSlot);
  ASSERT_EQ(call.argCount, 2);
  EXPECT_EQ(call.args[0], 12);
  EXPECT_EQ(call.args[1], static_cast<int64_t>(reinterpret_cast<uintptr_t>(&value)));
}

TEST_F(Lifecycle, UnloadInLocalDropsTheControllerWithoutRelease) {
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  ASSERT_TRUE(IsModuleLoaded(kUserDllName));
  api.reset();  // unloads the library
  EXPECT_FALSE(IsPathLoaded(TD_TDAPI_PATH));
  EXPECT_EQ(controller_->controllerReleases, 0);
  EXPECT_EQ(controller_->controllersAlive, 1);
  EXPECT_FALSE(IsModuleLoaded(kUserDllName));  // the detach step unloaded the extension
}

TEST_F(Lifecycle, EachLoadStartsFromAFreshState) {
  {
    auto api = Load();
    ASSERT_EQ(api->InitLocal(), TD_S_OK);
    ASSERT_EQ(api->InitLocal(), TD_S_OK);
  }
  auto api = Load();
  EXPECT_EQ(api->ReleaseLibrary(), -1);
  int32_t value = 0;
  ASSERT_NE(api->ReadItem, nullptr);
  EXPECT_EQ(api->ReadItem(1, &value), TD_E_FAIL);
}

#ifdef _WIN32
// The library never initialises COM itself: a thread that did not gets no
// component, and the initialisation is taken back.
TEST_F(Lifecycle, InitLocalOnAThreadWithoutComFails) {
  auto api = Load();
  TDRESULT result = 0;
  std::thread([&] { result = api->InitLocal(); }).join();
  EXPECT_EQ(result, TD_E_FAIL);
  EXPECT_EQ(controller_->controllersCreated, 0);
  EXPECT_FALSE(IsModuleLoaded(kUserDllName));
  EXPECT_EQ(api->ReleaseLibrary(), -1);
}
#else
// POSIX has no apartments: any thread may create the component.
TEST_F(Lifecycle, InitLocalWorksOnAnyThread) {
  auto api = Load();
  TDRESULT result = TD_E_FAIL;
  std::thread([&] { result = api->InitLocal(); }).join();
  EXPECT_EQ(result, TD_S_OK);
  EXPECT_EQ(controller_->controllersCreated, 1);
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}
#endif

}  // namespace
}  // namespace td::test

// What every test of the library core stands on: COM on the test thread, a
// registry of the test's own with the recording controller registered, the
// controller's control block cleared, and the library loaded afresh by each
// test that needs a fresh state (and checked to be gone again afterwards).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "controller_control.h"
#include "support/tdapi_loader.h"
#include "support/test_registry.h"
#include "support/text.h"
#include "tdapi/tdapi.h"
#include "userdll_control.h"

namespace td::test {

using InitLocalFn = TDRESULT TDAPI_CALL();
using ReleaseLibraryFn = int32_t TDAPI_CALL();
using GetRegisteredDirFn = TDRESULT TDAPI_CALL(const TDCHAR*, TDCHAR*, int32_t);
using ReadItemFn = TDRESULT TDAPI_CALL(int32_t, int32_t*);  // ordinal 10

constexpr int kInitLocal = 402;
constexpr int kReleaseLibrary = 218;
constexpr int kGetRegisteredDir = 87;
constexpr int kReadItem = 10;
constexpr int kReadItemSlot = 6;
constexpr int32_t kSystemConfigItem = 3219;
constexpr char kUserDllName[] = "TDUSER.DLL";
constexpr char kDirsKey[] = "Software\\Kelmar\\Tandrel\\Dirs";
constexpr char kSystemConfigKey[] = "Software\\Kelmar\\Tandrel\\CNC\\SystemConfig\\";

// The library under test with its exports bound by ordinal.
struct Tdapi {
  Tdapi() : library(TD_TDAPI_PATH) {}
  LoadedLibrary library;
  InitLocalFn* InitLocal = library.Ordinal<InitLocalFn>(kInitLocal);
  ReleaseLibraryFn* ReleaseLibrary = library.Ordinal<ReleaseLibraryFn>(kReleaseLibrary);
  GetRegisteredDirFn* GetRegisteredDir = library.Ordinal<GetRegisteredDirFn>(kGetRegisteredDir);
  ReadItemFn* ReadItem = library.Ordinal<ReadItemFn>(kReadItem);
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(controllerServer_.loaded()) << TD_CONTROLLER_FIXTURE_PATH;
    auto block = reinterpret_cast<TdControllerControlFn>(
        controllerServer_.ByName(TD_CONTROLLER_CONTROL_EXPORT));
    ASSERT_NE(block, nullptr);
    controller_ = block();
    std::memset(controller_, 0, sizeof *controller_);
    ASSERT_TRUE(registry_.RegisterController(TD_CONTROLLER_FIXTURE_PATH));
  }

  void TearDown() override {
    // Nothing may keep the library or the extension loaded beyond a test.
    EXPECT_FALSE(IsPathLoaded(TD_TDAPI_PATH));
    EXPECT_FALSE(IsModuleLoaded(kUserDllName));
  }

  // A freshly loaded library, bound by ordinal.
  std::unique_ptr<Tdapi> Load() {
    auto api = std::make_unique<Tdapi>();
    EXPECT_TRUE(api->library.loaded()) << TD_TDAPI_PATH;
    EXPECT_NE(api->InitLocal, nullptr);
    EXPECT_NE(api->ReleaseLibrary, nullptr);
    EXPECT_NE(api->GetRegisteredDir, nullptr);
    return api;
  }

  // Registers `dir` as the installation's "System" directory.
  void RegisterSystemDir(const std::string& dir) {
    registry_.SetString(kDirsKey, "System", NativePath(dir));
  }

  // Scripts controller slot `slot` to store `value` through its argument `arg`.
  void ScriptIntWrite(int slot, int arg, int32_t value) {
    TdScriptedWrite& w = controller_->writes[controller_->writeCount++];
    w.iface = TD_IFACE_CONTROLLER;
    w.slot = slot;
    w.argIndex = arg;
    w.size = sizeof value;
    std::memcpy(w.bytes, &value, sizeof value);
  }

  int CallsOfSlot(int slot) const {
    int n = 0;
    for (int i = 0; i < controller_->callCount && i < TD_MAX_RECORDED_CALLS; ++i) {
      if (controller_->calls[i].iface == TD_IFACE_CONTROLLER && controller_->calls[i].slot == slot)
        ++n;
    }
    return n;
  }

  // The extension's control block while the library holds it; null otherwise.
  static TdUserDllControl* Extension() {
    auto block = reinterpret_cast<TdUserDllControlFn>(
        ExportOfLoadedModule(kUserDllName, TD_USERDLL_CONTROL_EXPORT));
    return block ? block() : nullptr;
  }

  ComApartment com_;
  TestRegistry registry_;
  LoadedLibrary controllerServer_{TD_CONTROLLER_FIXTURE_PATH};
  TdControllerControl* controller_ = nullptr;
};

}  // namespace td::test

// The recording components themselves, driven directly: the slot tables must
// take exactly the arguments the library passes (on i686 stdcall a wrong
// count corrupts the caller's stack), log them and answer as scripted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/core/controller.h"
#include "api/core/userdll.h"
#include "controller_control.h"
#include "support/tdapi_loader.h"
#include "userdll_control.h"

namespace td::test {
namespace {

constexpr platform::Guid kClassFactoryId = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
using GetClassObjectFn = int32_t TDAPI_CALL(const platform::Guid&, const platform::Guid&, void**);
using CreateInstanceFn = int32_t TDAPI_CALL(void*, void*, const platform::Guid&, void**);
// The cast makes the code negative (-2147467259), the form in which Create and COM callers
// recognise failure.
constexpr int32_t kE_FAIL = static_cast<int32_t>(0x80004005u);

class ControllerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.loaded());
    control_ =
        reinterpret_cast<TdControllerControlFn>(server_.ByName(TD_CONTROLLER_CONTROL_EXPORT))();
    std::memset(control_, 0, sizeof *control_);
  }

  // What CoCreateInstance does with the server: factory, CreateInstance.
  int32_t Create(IController** out) {
    auto get = reinterpret_cast<GetClassObjectFn*>(server_.ByName("DllGetClassObject"));
    void* factory = nullptr;
    int32_t r = get(kControllerClassId, kClassFactoryId, &factory);
    if (r < 0) return r;
    auto table = *static_cast<void* const* const*>(factory);
    void* object = nullptr;
    r = reinterpret_cast<CreateInstanceFn*>(table[3])(factory, nullptr, kControllerInterfaceId,
                                                      &object);
    *out = static_cast<IController*>(object);
    return r;
  }

  LoadedLibrary server_{TD_CONTROLLER_FIXTURE_PATH};
  TdControllerControl* control_ = nullptr;
};

TEST_F(ControllerFixture, RecordsCallsAndCountsObjectsAndReleases) {
  IController* controller = nullptr;
  ASSERT_EQ(Create(&controller), 0);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(control_->controllersCreated, 1);

  IControllerObject* object = nullptr;
  // This call is logged as well, which is why the object's own call is found at index 1 below.
  ASSERT_EQ(CallSlot<72>(controller, &object), 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(control_->objectsCreated, 1);
  const TDCHAR text[] = {'a', 0};
  // Scripted results are indexed by slot number, with separate tables for the object and the
  // controller.
  control_->objectResults[3] = 9;
  EXPECT_EQ(CallSlot<3>(object, int32_t{-7}, text), 9);
  ASSERT_EQ(control_->callCount, 2);
  const TdRecordedCall& call = control_->calls[1];
  EXPECT_EQ(call.iface, TD_IFACE_OBJECT);
  EXPECT_EQ(call.object, 1);
  EXPECT_EQ(call.slot, 3);
  ASSERT_EQ(call.argCount, 2);
  EXPECT_EQ(call.args[0], -7);  // sign-extended
  // A pointer argument is logged as its address, not as the text it points to.
  EXPECT_EQ(call.args[1], static_cast<int64_t>(reinterpret_cast<uintptr_t>(text)));

  ReleaseSlot(object);
  EXPECT_EQ(control_->objectReleases, 1);
  ReleaseSlot(controller);
  EXPECT_EQ(control_->controllerReleases, 1);
  EXPECT_EQ(control_->controllersAlive, 0);
}

TEST_F(ControllerFixture, AnswersWithScriptedResultsWritesAndFailures) {
  control_->createResult = kE_FAIL;
  IController* controller = nullptr;
  EXPECT_EQ(Create(&controller), kE_FAIL);
  EXPECT_EQ(controller, nullptr);
  control_->createResult = 0;
  ASSERT_EQ(Create(&controller), 0);

  // Slot 6 (int32_t, int32_t*): write 4 bytes through argument 1.
  TdScriptedWrite& w = control_->writes[control_->writeCount++];
  w.iface = TD_IFACE_CONTROLLER;
  w.slot = 6;
  w.argIndex = 1;
  w.size = 4;
  int32_t value = 0x01020304;
  std::memcpy(w.bytes, &value, 4);
  control_->controllerResults[6] = 3;
  int32_t out = 0;
  EXPECT_EQ(CallSlot<6>(controller, int32_t{3219}, &out), 3);
  EXPECT_EQ(out, 0x01020304);
  EXPECT_EQ(CallSlot<6>(controller, int32_t{3219}, static_cast<int32_t*>(nullptr)),
            3);  // no write through null

  // A failing slot 72 hands out no object.
  control_->controllerResults[72] = kE_FAIL;
  IControllerObject* object = reinterpret_cast<IControllerObject*>(&out);
  EXPECT_EQ(CallSlot<72>(controller, &object), kE_FAIL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(control_->objectsCreated, 0);
  ReleaseSlot(controller);
}

TEST(UserDllFixture, FactoryAtOrdinalOneAndRecordingSlots) {
  LoadedLibrary dll(TD_USERDLL_SEARCH_PATH);
  ASSERT_TRUE(dll.loaded());
  auto control = reinterpret_cast<TdUserDllControlFn>(dll.ByName(TD_USERDLL_CONTROL_EXPORT))();
  auto factory = reinterpret_cast<UserDllFactory>(dll.ByOrdinal(kUserDllFactoryOrdinal));
  ASSERT_NE(factory, nullptr);
  IUserDll* user = nullptr;
  factory(&user);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(control->factoryCalls, 1);

  const TDCHAR answer[] = {'o', 'k', 0};
  std::memcpy(control->text, answer, sizeof answer);
  const TDCHAR question[] = {'?', 0};
  const TDCHAR* got = CallUserSlot<38, const TDCHAR*>(user, question);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got[0], 'o');
  control->textIsNull = 1;
  EXPECT_EQ((CallUserSlot<38, const TDCHAR*>(user, question)), nullptr);

  control->results[49] = 49;
  EXPECT_EQ(
      (CallUserSlot<49>(user, intptr_t{1}, intptr_t{2}, intptr_t{3}, intptr_t{4}, intptr_t{5})),
      49);
  EXPECT_EQ((CallUserSlot<17>(user, int32_t{6}, 1.5, 2.5, 3.5, 4.5)), 0);
  EXPECT_EQ((CallUserSlot<35>(user)), 0);
  ASSERT_EQ(control->callCount, 5);
  EXPECT_EQ(control->calls[2].slot, 49);
  ASSERT_EQ(control->calls[2].argCount, 5);
  EXPECT_EQ(control->calls[2].args[4], 5);
  EXPECT_EQ(control->calls[3].slot, 17);
  double fourth;
  std::memcpy(&fourth, &control->calls[3].args[4], sizeof fourth);
  EXPECT_EQ(fourth, 4.5);
}

TEST(UserDllFixture, VariantWithoutOrdinalOne) {
  LoadedLibrary dll(TD_USERDLL_NOORDINAL_PATH);
  ASSERT_TRUE(dll.loaded());
  EXPECT_EQ(dll.ByOrdinal(kUserDllFactoryOrdinal), nullptr);
  // Finding the control export by name shows that the library loaded and can be searched, so the
  // null above is due to the ordinal alone.
  EXPECT_NE(dll.ByName(TD_USERDLL_CONTROL_EXPORT), nullptr);
}

}  // namespace
}  // namespace td::test

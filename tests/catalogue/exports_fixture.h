// The built library loaded afresh, bound by ordinal the way an application
// binds it, with the recording controller and extension behind it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api/catalogue/rows.h"
#include "core/core_fixture.h"
#include "platform/types.h"
#include "text_buffer.h"

namespace td::test {

// Slot results the walk scripts: positive (so text outputs are copied) and
// different for every slot.
inline int32_t ResultOfSlot(int slot) { return 0x1000 + slot; }

inline std::string Describe(const CatalogueRow& row) {
  return "ordinal " + std::to_string(row.ordinal) + " (" + row.name + ": " + row.signature + ")";
}

class CatalogueExports : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterSystemDir(TD_USERDLL_SYSTEM_DIR);
    api_ = Load();
  }
  void TearDown() override {
    api_.reset();
    CoreTest::TearDown();
  }

  void Initialise() {
    ASSERT_EQ(api_->InitLocal(), kS_OK);
    ASSERT_NE(Extension(), nullptr) << "the recording extension was not loaded";
  }

  void* Resolve(int ordinal) const { return api_->library.ByOrdinal(ordinal); }

  template <class Fn>
  Fn* Export(int ordinal) const {
    return api_->library.Ordinal<Fn>(ordinal);
  }

  void ForgetCalls() {
    controller_->callCount = 0;
    controller_->writeCount = 0;
    if (TdUserDllControl* user = Extension()) user->callCount = 0;
  }

  // Scripts slot `slot` to copy `text`, terminated or not, into argument `arg`.
  void ScriptText(int slot, int arg, const tdstring& text, bool terminate = true) {
    TdScriptedWrite& w = controller_->writes[controller_->writeCount++];
    w.iface = TD_IFACE_CONTROLLER;
    w.slot = slot;
    w.argIndex = arg;
    w.size = static_cast<uint32_t>((text.size() + (terminate ? 1 : 0)) * sizeof(tdchar));
    std::memcpy(w.bytes, text.c_str(), w.size);
  }

  const TdRecordedCall& OnlyCall() const {
    EXPECT_EQ(controller_->callCount, 1);
    return controller_->calls[0];
  }

  std::unique_ptr<Tdapi> api_;
};

}  // namespace td::test

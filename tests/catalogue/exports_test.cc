// Every catalogue export of the built library, bound by ordinal the way an
// application binds it, against the recording controller and extension.
#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "exports_fixture.h"
#include "row_call.h"
#include "table_ordinals.h"

namespace td::test {
namespace {

void ExpectArgs(const TdRecordedCall& call, const std::vector<std::optional<int64_t>>& want,
                const RowCall& args) {
  ASSERT_EQ(call.argCount, static_cast<int32_t>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i]) {
      EXPECT_EQ(call.args[i], *want[i]) << "argument " << i;
    } else {
      EXPECT_NE(call.args[i], 0) << "argument " << i << " is a buffer of the library's own";
      for (int k = 0; k < args.count(); ++k)
        EXPECT_NE(call.args[i], static_cast<int64_t>(static_cast<uintptr_t>(args.word(k))))
            << "argument " << i << " must not be the caller's argument " << k;
    }
  }
}

TEST_F(CatalogueExports, EveryRowReachesItsSlotWithItsArguments) {
  ASSERT_NO_FATAL_FAILURE(Initialise());
  TdUserDllControl* user = Extension();
  ASSERT_NE(user, nullptr);
  for (int s = 0; s < TD_CONTROLLER_SLOTS; ++s) controller_->controllerResults[s] = ResultOfSlot(s);
  for (int s = 0; s < TD_USER_SLOTS; ++s) user->results[s] = 0x2000 + s;
  const tdstring translated = Utf16("translated");
  std::memcpy(user->text, translated.c_str(), (translated.size() + 1) * sizeof(tdchar));

  int walked = 0;
  for (const CatalogueRow& row : kCatalogueRows) {
    if (row.pattern == kHandWritten) continue;
    SCOPED_TRACE(Describe(row));
    void* fn = Resolve(row.ordinal);
    ASSERT_NE(fn, nullptr);
    Invoker invoke = InvokerFor(row.ordinal);
    ASSERT_NE(invoke, nullptr);
    if (row.aliasOf) {
      EXPECT_EQ(fn, Resolve(row.aliasOf)) << "an alias is the same function";
    }

    ForgetCalls();
    RowCall call(row);
    const int32_t result = invoke(fn, call.words());
    ++walked;

    if (row.iface == kSlotController) {
      ASSERT_EQ(controller_->callCount, 1);
      const TdRecordedCall& rec = controller_->calls[0];
      EXPECT_EQ(rec.iface, TD_IFACE_CONTROLLER);
      EXPECT_EQ(rec.slot, row.slot);
      ExpectArgs(rec, call.expectedSlotArgs(), call);
      // 323 answers with the sign of the value the slot reports, not its result.
      EXPECT_EQ(result, row.ordinal == 323 ? kS_OK : ResultOfSlot(row.slot));
    } else if (row.iface == kSlotUser) {
      EXPECT_EQ(controller_->callCount, 0);
      ASSERT_EQ(user->callCount, 1);
      EXPECT_EQ(user->calls[0].slot, row.slot);
      if (row.ordinal == 367) {
        ASSERT_EQ(user->calls[0].argCount, 5);
        for (int i = 0; i < 5; ++i) {
          const intptr_t w = call.word(i);
          EXPECT_EQ(user->calls[0].args[i], row.args[i].kind == kCap
                                                ? static_cast<int64_t>(static_cast<int32_t>(w))
                                                : static_cast<int64_t>(static_cast<uintptr_t>(w)))
              << "argument " << i;
        }
        EXPECT_EQ(result, 0x2000 + row.slot);
      } else {
        EXPECT_EQ(user->calls[0].args[0],
                  static_cast<int64_t>(static_cast<uintptr_t>(call.word(0))));
        EXPECT_EQ(result, kS_OK);
      }
    } else {
      EXPECT_EQ(controller_->callCount, 0);
      EXPECT_EQ(user->callCount, 0);
      EXPECT_EQ(result, row.ordinal == 326 ? kS_OK : kE_FAIL);
    }
  }
  EXPECT_EQ(walked, GeneratedCatalogueRowCount()) << "every row but the hand-written ones";
}

TEST_F(CatalogueExports, EveryFunctionFailsWhileUninitialisedWithoutCallingAnything) {
  for (const CatalogueRow& row : kCatalogueRows) {
    if (row.pattern == kHandWritten) continue;
    SCOPED_TRACE(Describe(row));
    RowCall call(row);
    EXPECT_EQ(InvokerFor(row.ordinal)(Resolve(row.ordinal), call.words()), kE_FAIL);
  }
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(controller_->controllersCreated, 0);
}

// Below the twins and among them, every ordinal the table does not name, its
// later lines included, resolves to nothing.
TEST_F(CatalogueExports, UnknownOrdinalsResolveToNothing) {
  std::multimap<int32_t, OrdinalSource> named = TableOrdinals();
  for (auto it = named.begin(); it != named.end();)
    it = it->second == OrdinalSource::kLater ? named.erase(it) : std::next(it);
  int unknown = 0;
  for (int ordinal = 0; ordinal < 2 * kTwinOffset; ++ordinal) {
    if (named.count(ordinal)) continue;
    EXPECT_EQ(Resolve(ordinal), nullptr) << ordinal;
    ++unknown;
  }
  EXPECT_GT(unknown, 0);
}

}  // namespace
}  // namespace td::test

// The catalogue's particular cases through the built library: what the
// component sees, what the caller gets, and that no text output writes past
// the caller's capacity.
#include <gtest/gtest.h>

#include "exports_fixture.h"

namespace td::test {
namespace {

tdstring Repeat(char c, size_t n) { return tdstring(n, static_cast<tdchar>(c)); }
// A pointer in the 64-bit form that recorded arguments are compared in. Going through uintptr_t
// zero-extends a 32-bit address instead of sign-extending it.
int64_t Word(const void* p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

using TextOutFn = TDRESULT TDAPI_CALL(TDCHAR*, int32_t);
using TextQueryFn = TDRESULT TDAPI_CALL(const TDCHAR*, TDCHAR*, int32_t);
using IntOutFn = TDRESULT TDAPI_CALL(int32_t*);

// Runs each test on a freshly loaded library that is already initialised, with the recording
// extension present.
class CatalogueEdges : public CatalogueExports {
 protected:
  void SetUp() override {
    CatalogueExports::SetUp();
    // A fatal failure in the base SetUp returns only from that function and can leave api_ null,
    // which Initialise would dereference.
    if (!HasFatalFailure()) Initialise();
  }
};

TEST_F(CatalogueEdges, CountPresetLeavesCapForTheSlotAndKeepsItsCount) {
  auto* api5 = Export<decltype(Api5)>(5);
  int32_t items[10];
  // No write is scripted for the first call, so a 10 found here afterwards can only be the
  // library's preset; -1 tells it from an untouched value.
  int32_t cnt = -1;
  controller_->controllerResults[7] = 2;
  EXPECT_EQ(api5(3, items, 10, &cnt), 2);
  EXPECT_EQ(cnt, 10) << "the slot found cap in &cnt and left it";
  // The caller passes four arguments and the slot gets three: cap reaches it only through cnt.
  EXPECT_EQ(OnlyCall().argCount, 3);

  ForgetCalls();
  ScriptIntWrite(7, 2, 4);
  EXPECT_EQ(api5(3, items, 10, &cnt), 2);
  EXPECT_EQ(cnt, 4) << "the slot's count is what the caller gets";
}

// Unlike ordinal 5, the count is not preset: cap is the third argument, the caller's own &cnt the
// fourth, and cnt keeps its pattern when the slot writes nothing.
TEST_F(CatalogueEdges, Ordinal303PassesCapAsAValue) {
  auto* api303 = Export<decltype(Api303)>(303);
  int32_t items[4];
  int32_t cnt = 0x11111111;
  EXPECT_EQ(api303(1, items, 4, &cnt), 0);
  const TdRecordedCall& call = OnlyCall();
  ASSERT_EQ(call.argCount, 4);
  EXPECT_EQ(call.args[2], 4);
  EXPECT_EQ(call.args[3], Word(&cnt));
  EXPECT_EQ(cnt, 0x11111111);
}

// When the slot fails, its text is dropped even though it was written: the caller gets a
// terminator at index 0 and index 1 stays as it was.
TEST_F(CatalogueEdges, FixedBufferFailureLeavesTheEmptyText) {
  controller_->controllerResults[38] = kE_FAIL;
  ScriptText(38, 0, Utf16("ignored"));
  GuardedText out(80);
  EXPECT_EQ(Export<TextOutFn>(36)(out.data(), out.cap()), kE_FAIL);
  EXPECT_EQ(out.at(0), 0);
  EXPECT_EQ(out.at(1), kUntouched);
}

TEST_F(CatalogueEdges, FixedBufferTextsStayInsideCap) {
  struct Case {
    int ordinal, slot;
    int32_t cap;
    int expectChars;  // -1: the buffer is not touched
  };
  const Case cases[] = {{36, 38, 5, 4},   {37, 39, 80, 30},       {38, 40, 0, -1},
                        {320, 124, 1, 0}, {309, 115, 8, 7},       {316, 122, 0, -1},
                        {332, 131, 3, 2}, {333, 132, 19, 19 - 1}, {334, 133, 2, 1},
                        {344, 138, 4, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE("ordinal " + std::to_string(k.ordinal) + " cap " + std::to_string(k.cap));
    ForgetCalls();
    const size_t room = k.slot == 38 || k.slot == 39 || k.slot == 40 || k.slot == 124 ? 30 : 19;
    ScriptText(k.slot, 0, Repeat('z', room));
    GuardedText out(k.cap);
    EXPECT_EQ(Export<TextOutFn>(k.ordinal)(out.data(), k.cap), 0);
    EXPECT_EQ(OnlyCall().slot, k.slot);
    if (k.expectChars < 0) {
      EXPECT_TRUE(out.untouched());
    } else {
      EXPECT_EQ(out.text(), Repeat('z', static_cast<size_t>(k.expectChars)));
      EXPECT_TRUE(out.guardIntact());
    }
  }
  // 353 has a leading integer; the slot gets it and the buffer.
  ForgetCalls();
  ScriptText(148, 1, Repeat('q', 50));
  GuardedText out(6);
  EXPECT_EQ(Export<decltype(Api353)>(353)(9, out.data(), out.cap()), 0);
  EXPECT_EQ(OnlyCall().args[0], 9);
  EXPECT_EQ(out.text(), Repeat('q', 5));
  EXPECT_TRUE(out.guardIntact());
}

TEST_F(CatalogueEdges, TemporaryBufferReadsNoFurtherThanCap) {
  // The component fills all cap characters and writes no terminator.
  ScriptText(45, 0, Repeat('t', 7), false);
  // Seven characters came back without a terminator, so the copy has to stop by count: 6
  // characters and a terminator fill the cap of 7.
  GuardedText out(7);
  EXPECT_EQ(Export<TextOutFn>(45)(out.data(), out.cap()), 0);
  EXPECT_EQ(out.text(), Repeat('t', 6));
  EXPECT_TRUE(out.guardIntact());

  ForgetCalls();
  // The same limit behind two leading integers, which make the buffer argument 2: 4 unterminated
  // characters become 3 and a terminator.
  ScriptText(71, 2, Repeat('u', 4), false);
  GuardedText small(4);
  EXPECT_EQ(Export<decltype(Api287)>(287)(1, 2, small.data(), small.cap()), 0);
  EXPECT_EQ(small.text(), Repeat('u', 3));
  EXPECT_TRUE(small.guardIntact());

  ForgetCalls();
  // A negative slot result is handed back unchanged, and the caller's buffer is left with the
  // empty text.
  controller_->controllerResults[77] = -2;
  const tdstring name = Utf16("n");
  GuardedText failed(4);
  EXPECT_EQ(Export<decltype(Api62)>(62)(name.c_str(), failed.data(), failed.cap(), 5), -2);
  EXPECT_EQ(failed.at(0), 0);
}

#if defined(_WIN32) && !defined(_WIN64)
TEST_F(CatalogueEdges, TemporaryBufferBeyondTheAddressSpaceIsOutOfMemory) {
  // 2^31 - 1 characters cannot be allocated in a 32-bit process.
  tdchar one[1] = {0x41};
  // The cap claims far more than the single character behind it, so the test relies on the refusal
  // coming before any write. Both ordinals must fail before the slot is called.
  EXPECT_EQ(Export<TextOutFn>(45)(one, 0x7FFFFFFF), kE_OUTOFMEMORY);
  EXPECT_EQ(Export<TextQueryFn>(227)(one, one, 0x7FFFFFFF), kE_OUTOFMEMORY);
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(one[0], 0x41);
}
#endif

// A cap of 3 keeps "ab" of "abcdef" and a terminator, and the query pointer reaches the slot as
// the caller gave it. A cap of 0 still succeeds but writes nothing.
TEST_F(CatalogueEdges, BoundedCopyOf223) {
  const tdstring query = Utf16("key");
  ScriptText(104, 1, Utf16("abcdef"));
  GuardedText three(3);
  EXPECT_EQ(Export<TextQueryFn>(223)(query.c_str(), three.data(), 3), 0);
  EXPECT_EQ(OnlyCall().args[0], Word(query.c_str()));
  EXPECT_EQ(three.text(), Utf16("ab"));
  EXPECT_TRUE(three.guardIntact());

  GuardedText none(0);
  EXPECT_EQ(Export<TextQueryFn>(223)(query.c_str(), none.data(), 0), 0);
  EXPECT_TRUE(none.untouched());

  // A cap beyond the 128-character buffer: the component's unterminated 128
  // characters, then zeros up to cap, and nothing behind cap.
  ForgetCalls();
  ScriptText(111, 1, Repeat('m', 128), false);
  GuardedText wide(300);
  EXPECT_EQ(Export<TextQueryFn>(289)(query.c_str(), wide.data(), 300), 0);
  EXPECT_EQ(wide.text(), Repeat('m', 128));
  // Indexes 128 to 299 must all be zero. ASSERT stops at the first wrong one instead of reporting
  // up to 172 failures.
  for (int i = 128; i < 300; ++i) ASSERT_EQ(wide.at(i), 0) << i;
  EXPECT_TRUE(wide.guardIntact());
}

TEST_F(CatalogueEdges, BoundedCopyOf288CopiesTheReportedCount) {
  const tdstring query = Utf16("key");
  ScriptText(110, 1, Utf16("hello"));
  // The reported count includes the terminator's place: with 3, "he" and a terminator fill indexes
  // 0 to 2, and index 3 is not touched although cap is 10.
  ScriptIntWrite(110, 2, 3);
  GuardedText out(10);
  EXPECT_EQ(Export<TextQueryFn>(288)(query.c_str(), out.data(), 10), 0);
  EXPECT_EQ(out.text(), Utf16("he"));
  EXPECT_EQ(out.at(3), kUntouched);

  // A count beyond cap is cut to cap.
  ForgetCalls();
  ScriptText(110, 1, Utf16("hello"));
  // 500 is cut to the cap of 6, which just holds the five characters of "hello" and a terminator.
  ScriptIntWrite(110, 2, 500);
  GuardedText small(6);
  EXPECT_EQ(Export<TextQueryFn>(288)(query.c_str(), small.data(), 6), 0);
  EXPECT_EQ(small.text(), Utf16("hello"));
  EXPECT_TRUE(small.guardIntact());
}

// The limit is inclusive: 8192 characters reach the slot through the caller's own pointer, while
// 8193 return 111 with no call made.
TEST_F(CatalogueEdges, Ordinal323RefusesTextsBeyond8192Characters) {
  auto* api323 = Export<decltype(Api323)>(323);
  const tdstring longest = Repeat('l', 8192);
  const tdstring tooLong = Repeat('l', 8193);
  EXPECT_EQ(api323(tooLong.c_str()), 111);
  EXPECT_EQ(controller_->callCount, 0);

  EXPECT_EQ(api323(longest.c_str()), kS_OK);
  EXPECT_EQ(OnlyCall().slot, 140);
  EXPECT_EQ(OnlyCall().args[0], Word(longest.c_str()));

  // The slot's own result is not used; the value it reports decides.
  ForgetCalls();
  controller_->controllerResults[140] = kE_FAIL;
  ScriptIntWrite(140, 1, 5);
  EXPECT_EQ(api323(longest.c_str()), kS_OK);
  ForgetCalls();
  // The reverse case: the slot succeeds but reports -1, and the caller gets a failure.
  controller_->controllerResults[140] = kS_OK;
  ScriptIntWrite(140, 1, -1);
  EXPECT_EQ(api323(longest.c_str()), kE_FAIL);
}

TEST_F(CatalogueEdges, Ordinal325ComparesTheValueWith16384) {
  auto* api325 = Export<IntOutFn>(325);
  struct Case {
    int32_t value, result, expectOut;
  };
  // The output is 1 only if the slot returned exactly 0 and the value is at least 16384. The last
  // case shows that a positive result such as 1 also gives 0, even with a value of 20000.
  for (const Case& k : {Case{16384, 0, 1}, Case{16383, 0, 0}, Case{40000, 0, 1},
                        Case{20000, static_cast<int32_t>(kE_FAIL), 0}, Case{20000, 1, 0}}) {
    SCOPED_TRACE(std::to_string(k.value) + " / " + std::to_string(k.result));
    ForgetCalls();
    controller_->controllerResults[139] = k.result;
    ScriptIntWrite(139, 0, k.value);
    // Starts at 7, neither of the two answers, so that an expected 0 proves the output was written
    // on failure too.
    int32_t out = 7;
    EXPECT_EQ(api325(&out), k.result);
    EXPECT_EQ(out, k.expectOut);
  }
}

// The library answers both ordinals itself: 326 gives the same 8192 that 323 enforces, and 355
// fails, with no call to the controller.
TEST_F(CatalogueEdges, Ordinal326ReportsTheLongestTextWithoutACall) {
  int32_t longest = 0;
  EXPECT_EQ(Export<IntOutFn>(326)(&longest), kS_OK);
  EXPECT_EQ(longest, 8192);
  EXPECT_EQ(Export<decltype(Api355)>(355)(), kE_FAIL);
  EXPECT_EQ(controller_->callCount, 0);
}

TEST_F(CatalogueEdges, FixedArgumentVariantsReachTheSlotAsTheirTarget) {
  const tdstring t = Utf16("prog");
  EXPECT_EQ(Export<decltype(Api57)>(57)(5, t.c_str()), 0);
  EXPECT_EQ(Export<decltype(Api286)>(286)(0, 5, t.c_str()), 0);
  EXPECT_EQ(Export<decltype(Api304)>(304)(5, t.c_str()), 0);
  ASSERT_EQ(controller_->callCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(controller_->calls[i].slot, 70);
    EXPECT_EQ(controller_->calls[i].argCount, 3);
    // Ordinal 57 supplies a first argument of 0 and 304 one of 3, while 286 passes on the 0 its
    // caller gave; the other two arguments are the same.
    EXPECT_EQ(controller_->calls[i].args[0], i == 2 ? 3 : 0);
    EXPECT_EQ(controller_->calls[i].args[1], 5);
    EXPECT_EQ(controller_->calls[i].args[2], Word(t.c_str()));
  }

  ForgetCalls();
  const int32_t x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8};
  EXPECT_EQ(Export<decltype(Api290)>(290)(x, y, 4, 7, 9), 0);
  EXPECT_EQ(Export<decltype(Api300)>(300)(x, y, 4, 7, 9, 8), 0);
  ASSERT_EQ(controller_->callCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(controller_->calls[i].slot, 81);
    // Ordinal 290 takes five arguments and adds the 8 that 300 gets from its caller. The count is
    // asserted because the comparison below reads all six.
    ASSERT_EQ(controller_->calls[i].argCount, 6);
    EXPECT_EQ(controller_->calls[i].args[5], 8);
  }
  EXPECT_TRUE(std::equal(controller_->calls[0].args, controller_->calls[0].args + 6,
                         controller_->calls[1].args));
}

// The extension alone supplies this text; the controller's call count is still 0 at the end.
TEST_F(CatalogueEdges, ExtensionTextOf228IsCutToCap) {
  TdUserDllControl* user = Extension();
  ASSERT_NE(user, nullptr);
  const tdstring answer = Utf16("translated");
  std::memcpy(user->text, answer.c_str(), (answer.size() + 1) * sizeof(tdchar));
  const tdstring key = Utf16("k");
  auto* api228 = Export<TextQueryFn>(228);

  GuardedText four(4);
  EXPECT_EQ(api228(key.c_str(), four.data(), 4), kS_OK);
  EXPECT_EQ(four.text(), Utf16("tra"));
  EXPECT_TRUE(four.guardIntact());

  GuardedText roomy(40);
  EXPECT_EQ(api228(key.c_str(), roomy.data(), 40), kS_OK);
  EXPECT_EQ(roomy.text(), answer);
  // Index 10 holds the terminator of the 10-character text and index 11 is untouched, so the rest
  // of the buffer is not zeroed as ordinal 289 does.
  EXPECT_EQ(roomy.at(static_cast<int32_t>(answer.size()) + 1), kUntouched);

  GuardedText none(0);
  EXPECT_EQ(api228(key.c_str(), none.data(), 0), kS_OK);
  EXPECT_TRUE(none.untouched());

  // A null text from the extension fails the call without even emptying the buffer, unlike a
  // failed slot behind ordinal 36.
  user->textIsNull = 1;
  GuardedText null(8);
  EXPECT_EQ(api228(key.c_str(), null.data(), 8), kE_FAIL);
  EXPECT_TRUE(null.untouched());
  EXPECT_EQ(controller_->callCount, 0);
}

// Without the extension the controller still answers, 228 and 367 do not.
class CatalogueWithoutExtension : public CoreTest {};

TEST_F(CatalogueWithoutExtension, ExtensionFunctionsFail) {
  std::unique_ptr<Tdapi> api = Load();
  // Were the extension found by name, the failures expected below would not be put to the test, so
  // the test ends here in that case.
  ASSERT_FALSE(IsFoundByName(kUserDllName)) << "the extension must not be on the search path here";
  EXPECT_EQ(api->InitLocal(), kE_FAIL);
  const tdstring key = Utf16("k");
  tdchar a[4], b[4];
  int32_t v = 0;
  EXPECT_EQ(api->library.Ordinal<TextQueryFn>(228)(key.c_str(), a, 4), kE_FAIL);
  EXPECT_EQ(api->library.Ordinal<decltype(Api367)>(367)(a, 4, &v, b, 4), kE_FAIL);
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(api->library.Ordinal<decltype(Api9)>(9)(1, 2), 0) << "the controller still answers";
  // The one recorded call is ordinal 9's: 228 and 367 failed without reaching the controller.
  EXPECT_EQ(controller_->callCount, 1);
}

}  // namespace
}  // namespace td::test

// The sub-object table in remote mode (the host's ids in the mirror) and in
// local mode (the recording controller's objects).
#include "remote_fixture.h"

namespace td::test {
namespace {

using CreateFn = TDRESULT TDAPI_CALL();                                             // 73
using IndexFn = TDRESULT TDAPI_CALL(int32_t);                                       // 74, 76
using SetTextFn = TDRESULT TDAPI_CALL(int32_t, int32_t, const TDCHAR*);             // 75
using TextFn = TDRESULT TDAPI_CALL(int32_t, const TDCHAR*);                         // 80, 84
using ReadFn = TDRESULT TDAPI_CALL(int32_t, int32_t*);                              // 82
using CopyFn = TDRESULT TDAPI_CALL(int32_t, TDCHAR*, int32_t, int32_t*, int32_t*);  // 79

// Calls the sub-object functions by ordinal, resolving the export again on each call. SetText
// sends a fixed argument and text, because its tests look at the commands and ids that result and
// not at the text.
class SubObjects : public RemoteTest {
 protected:
  TDRESULT Create() { return Export<CreateFn>(73)(); }
  TDRESULT Release(int32_t index) { return Export<IndexFn>(74)(index); }
  TDRESULT SetText(int32_t index) { return Export<SetTextFn>(75)(index, 9, Text("v").c_str()); }
  TDRESULT Touch(int32_t index) { return Export<IndexFn>(76)(index); }
  TDRESULT Read(int32_t index, int32_t* v) { return Export<ReadFn>(82)(index, v); }
};

// SetUp loads the library but enters neither mode, so the calls have to fail before they reach the
// recording controller.
TEST_F(SubObjects, UninitialisedEveryFunctionFails) {
  EXPECT_EQ(Create(), TD_E_FAIL);
  EXPECT_EQ(Release(1), TD_E_FAIL);
  EXPECT_EQ(Touch(1), TD_E_FAIL);
  EXPECT_EQ(controller_->callCount, 0);
}

// Scripted replies are little-endian hex, so 07000000 is index 7. An answer is recorded only when
// it is a usable index, 1 to 19.
TEST_F(SubObjects, RemoteCreationRecordsTheHostsIndexOnly) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  HostOk("fault 73 reply 07000000 once");
  EXPECT_EQ(Create(), 7);
  ClearLog(kHost1);
  EXPECT_EQ(Touch(7), TD_S_OK);
  EXPECT_EQ(Word(LastRequest(kHost1, 76), 4), 7) << "the host's id in place of the index";

  // 0x19 is 25, above the last index 19: the caller still gets it, but the table takes no note of
  // it.
  HostOk("fault 73 reply 19000000 once");
  EXPECT_EQ(Create(), 25) << "the host's answer passes through";
  HostOk("fault 73 reply 05400080 once");
  EXPECT_EQ(Create(), static_cast<TDRESULT>(0x80004005u));
  // Clearing here leaves just the commands that UninitRemote itself sends, one release (74) for
  // each recorded index.
  ClearLog(kHost1);
  EXPECT_EQ(api_->UninitRemote(), 1);
  EXPECT_EQ(Codes(kHost1), std::vector<int>{74}) << "only index 7 was recorded";
  EXPECT_EQ(Word(LastRequest(kHost1, 74), 4), 7);
}

// Here the caller picks the index and the host picks the id: index 3 is mapped to 0x0b = 11, and
// later commands carry 11. The first check needs no ClearLog, as connecting leaves no code in the
// log.
TEST_F(SubObjects, RemoteSetCreatesOnTheHostWhenTheIndexIsNotInUse) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  HostOk("fault 73 reply 0b000000 once");
  EXPECT_EQ(SetText(3), TD_S_OK);
  EXPECT_EQ(Codes(kHost1), (std::vector<int>{73, 75}));
  // Command 75 carries the id at offset 8, while 74, 76 and 82 carry it at offset 4.
  EXPECT_EQ(Word(LastRequest(kHost1, 75), 8), 11) << "the id the host gave";
  ClearLog(kHost1);
  EXPECT_EQ(SetText(3), TD_S_OK);
  EXPECT_EQ(Codes(kHost1), std::vector<int>{75});

  EXPECT_EQ(Release(3), TD_S_OK);
  EXPECT_EQ(Word(LastRequest(kHost1, 74), 4), 11);
  ClearLog(kHost1);
  EXPECT_EQ(SetText(3), TD_S_OK);
  EXPECT_EQ(Codes(kHost1), (std::vector<int>{73, 75})) << "released: created again";
}

// The bytes 05400080 read as 0x80004005. That failure code is stored as the id of index 4 and sent
// with command 75, whose own result is what SetText returns. The second SetText therefore sends no
// 73.
TEST_F(SubObjects, RemoteFailedCreationIsRecordedAsTheId) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  HostOk("fault 73 reply 05400080 once");
  EXPECT_EQ(SetText(4), TD_S_OK);
  EXPECT_EQ(Word(LastRequest(kHost1, 75), 8), static_cast<int32_t>(0x80004005u));
  ClearLog(kHost1);
  EXPECT_EQ(SetText(4), TD_S_OK);
  EXPECT_EQ(Codes(kHost1), std::vector<int>{75}) << "in use although the host created nothing";
}

// Unlike SetText, a read does not create the missing object; it goes out with id 0. The expected
// value, 65536 + 1312 + 2 = 66850, is built from command code 82, which shows that v was filled
// from the host's reply.
TEST_F(SubObjects, RemoteIndexNeverCreatedSendsIdZero) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  int32_t v = 0;
  EXPECT_EQ(Read(6, &v), TD_S_OK);
  EXPECT_EQ(Word(LastRequest(kHost1, 82), 4), 0);
  EXPECT_EQ(v, 0x10000 + 82 * 16 + 2);
}

// 0 and 20 lie just outside the valid range 1 to 19. The empty log shows that the library refuses
// them itself, and that SetText does not try a creation first.
TEST_F(SubObjects, IndexesOutOfRangeFailRemotely) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  ClearLog(kHost1);
  int32_t v = 0;
  for (int32_t index : {0, 20, -1}) {
    EXPECT_EQ(Release(index), TD_E_FAIL) << index;
    EXPECT_EQ(Touch(index), TD_E_FAIL) << index;
    EXPECT_EQ(SetText(index), TD_E_FAIL) << index;
    EXPECT_EQ(Read(index, &v), TD_E_FAIL) << index;
  }
  EXPECT_TRUE(Codes(kHost1).empty());
}

// Runs the same calls against the recording controller, whose counters, scripted results and
// recorded arguments take the place of the host's log.
class LocalSubObjects : public SubObjects {
 protected:
  void SetUp() override {
    SubObjects::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(api_->InitLocal(), TD_S_OK);
    // Drops the calls made by InitLocal, so that counts start with the test's own.
    controller_->callCount = 0;
  }
  // Needs at least one recorded call, since the index is callCount - 1.
  const TdRecordedCall& LastCall() const { return controller_->calls[controller_->callCount - 1]; }
  // Queues a text for the recorder to write through argument `arg` when the object's slot is
  // called. The size is in bytes and includes the terminator: "abcdefgh" takes 9 * sizeof(TDCHAR).
  void ScriptObjectText(int slot, int arg, const std::string& text) {
    TdScriptedWrite& w = controller_->writes[controller_->writeCount++];
    w.iface = TD_IFACE_OBJECT;
    w.slot = slot;
    w.argIndex = arg;
    const std::basic_string<TDCHAR> t = Text(text);
    w.size = static_cast<uint32_t>((t.size() + 1) * sizeof(TDCHAR));
    std::memcpy(w.bytes, t.c_str(), w.size);
  }
};

// Valid indexes are 1 to 19 and 0 means that no object was made. After Release(5) index 5 is the
// only free one, so the next creation must return it; objectsCreated keeps counting and reaches
// 20.
TEST_F(LocalSubObjects, NineteenObjectsFillTheTableAndAReleasedIndexIsReused) {
  for (int32_t i = 1; i <= 19; ++i) EXPECT_EQ(Create(), i);
  EXPECT_EQ(controller_->objectsCreated, 19);
  const int32_t calls = controller_->callCount;
  EXPECT_EQ(Create(), 0) << "full";
  EXPECT_EQ(controller_->callCount, calls) << "the component is not asked";
  EXPECT_EQ(Release(5), TD_S_OK);
  EXPECT_EQ(controller_->objectReleases, 1);
  EXPECT_EQ(Touch(5), TD_E_FAIL) << "no object at the index";
  EXPECT_EQ(Create(), 5);
  EXPECT_EQ(controller_->objectsCreated, 20);
}

TEST_F(LocalSubObjects, IndexesOutOfRangeFailLocally) {
  // With the table full, a failure below can only come from the range check and not from an empty
  // entry.
  for (int32_t i = 1; i <= 19; ++i) ASSERT_EQ(Create(), i);
  controller_->callCount = 0;
  int32_t v = 0;
  for (int32_t index : {0, 20, -1}) {
    EXPECT_EQ(Release(index), TD_E_FAIL) << index;
    EXPECT_EQ(Touch(index), TD_E_FAIL) << index;
    EXPECT_EQ(SetText(index), TD_E_FAIL) << index;
    EXPECT_EQ(Read(index, &v), TD_E_FAIL) << index;
  }
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(controller_->objectReleases, 0);
}

// Local creation hides the controller's error code behind 0, whereas remote creation passes the
// host's code on. Getting index 1 afterwards proves that the failed attempt used up no entry.
TEST_F(LocalSubObjects, AFailingCreationAnswersZero) {
  controller_->controllerResults[72] = static_cast<int32_t>(0x80004005u);
  EXPECT_EQ(Create(), 0);
  controller_->controllerResults[72] = 0;
  EXPECT_EQ(Create(), 1) << "the entry stayed free";
}

// Ordinal 82 maps to slot 10. The index only selects the object and is not passed on, so the slot
// sees a single argument, the caller's pointer. Two objects exist so that a call to the wrong one
// would show.
TEST_F(LocalSubObjects, CallsReachTheObjectsSlot) {
  ASSERT_EQ(Create(), 1);
  ASSERT_EQ(Create(), 2);
  controller_->objectResults[10] = 6;
  int32_t v = 0;
  EXPECT_EQ(Read(2, &v), 6);
  const TdRecordedCall& call = LastCall();
  EXPECT_EQ(call.iface, TD_IFACE_OBJECT);
  EXPECT_EQ(call.object, 2);
  EXPECT_EQ(call.slot, 10);
  ASSERT_EQ(call.argCount, 1);
  EXPECT_EQ(call.args[0], static_cast<int64_t>(reinterpret_cast<uintptr_t>(&v)));
}

// The checks compare addresses, not contents: the slot must receive the caller's own pointer. Only
// 84 replaces null with an empty text.
TEST_F(LocalSubObjects, TheTextHolderHandsOutTheCallersTextOrAnEmptyOne) {
  ASSERT_EQ(Create(), 1);
  const std::basic_string<TDCHAR> text = Text("abc");
  EXPECT_EQ(Export<TextFn>(84)(1, text.c_str()), 0);
  EXPECT_EQ(LastCall().slot, 12);
  EXPECT_EQ(LastCall().args[0], static_cast<int64_t>(reinterpret_cast<uintptr_t>(text.c_str())));
  EXPECT_EQ(Export<TextFn>(84)(1, nullptr), 0);
  EXPECT_NE(LastCall().args[0], 0) << "an empty text, never null";
  EXPECT_EQ(Export<TextFn>(80)(1, nullptr), 0);
  EXPECT_EQ(LastCall().args[0], 0) << "80 passes the caller's text unchanged";
}

// The scripted text has 8 characters and cap is 5, so four characters and the terminator fill
// out[0] to out[4]. The '#' filling makes a write to out[5] visible.
TEST_F(LocalSubObjects, BoundedCopyOf79IsCutToCap) {
  ASSERT_EQ(Create(), 1);
  ScriptObjectText(7, 0, "abcdefgh");
  TDCHAR out[8];
  std::fill(std::begin(out), std::end(out), static_cast<TDCHAR>('#'));
  int32_t a = 0, b = 0;
  EXPECT_EQ(Export<CopyFn>(79)(1, out, 5, &a, &b), 0);
  EXPECT_EQ(Ascii(out), "abcd");
  EXPECT_EQ(out[5], '#') << "nothing beyond cap";
  EXPECT_EQ(LastCall().args[1], static_cast<int64_t>(reinterpret_cast<uintptr_t>(&a)));
  // out still holds "abcd" from the first call, so a zero in out[0] shows that the failing call
  // cleared it.
  controller_->objectResults[7] = static_cast<int32_t>(0x80004005u);
  EXPECT_EQ(Export<CopyFn>(79)(1, out, 5, &a, &b), static_cast<TDRESULT>(0x80004005u));
  EXPECT_EQ(out[0], 0) << "a failure leaves the empty text";
}

// The slot gets three arguments and cap is not one of them; it learns the room through count,
// which the library sets to cap before the call. That is why count goes from 0 to 2 here.
TEST_F(LocalSubObjects, CountPresetStoresCapForTheSlot) {
  using ListFn = TDRESULT TDAPI_CALL(int32_t, void*, int32_t, int32_t*, int32_t*);  // 77
  ASSERT_EQ(Create(), 1);
  uint8_t records[136 * 2];
  int32_t count = 0, more = 0;
  EXPECT_EQ(Export<ListFn>(77)(1, records, 2, &count, &more), 0);
  EXPECT_EQ(count, 2) << "the recorder leaves the preset count";
  ASSERT_EQ(LastCall().argCount, 3);
  EXPECT_EQ(LastCall().slot, 4);
  EXPECT_EQ(LastCall().args[1], static_cast<int64_t>(reinterpret_cast<uintptr_t>(&count)));
}

// Fixed 20-character buffers whose slot also receives cap: the slot is never
// told of more room than the library's buffer has.
TEST_F(LocalSubObjects, FixedBufferSlotsAreToldAtMostTwentyCharacters) {
  using TextOutFn = TDRESULT TDAPI_CALL(TDCHAR*, int32_t);
  // A cap of 100 must arrive as 20 and a cap of 5 as 5. Resetting callCount before each call keeps
  // calls[0] the one under test.
  for (int ordinal : {309, 316, 332, 333, 334, 344}) {
    SCOPED_TRACE(ordinal);
    TDCHAR out[100];
    for (int32_t cap : {100, 5}) {
      controller_->callCount = 0;
      EXPECT_EQ(Export<TextOutFn>(ordinal)(out, cap), 0);
      ASSERT_EQ(controller_->callCount, 1);
      EXPECT_EQ(controller_->calls[0].args[1], cap < 20 ? cap : 20) << "cap " << cap;
    }
  }
}

}  // namespace
}  // namespace td::test

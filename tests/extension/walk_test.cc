// One walk over every forwarding export and every member of both XML
// classes, from the export table's rows: with the recording extension each
// reaches its slot with its arguments unchanged and in order and hands the
// slot's answer back unchanged; without an extension interface (the library
// not initialised, or a factory that stored null) nothing is called and each
// answers the value its row gives.
#include "extension_fixture.h"

#include <algorithm>
#include <iterator>

namespace td::test {
namespace {

// What an export answers while there is no extension interface: a fixed value, an answer that is
// not compared, null, or 1 with its text buffer emptied.
enum Absent { kAbsentValue, kAbsentNothing, kAbsentNull, kAbsentEmptyText };

struct ForwardingRow {
  int ordinal;
  const char* name;
  int slot;
  Absent absent;
  int32_t value;
  int argCount;
  bool returnsText;
  int64_t (*call)(void* fn, Samples& s);
  bool (*received)(const TdUserCall& call, Samples& s);
};

#define TD_EXTENSION_ROW(ordinal, Name, slot, Result, params, absent, value) \
  {ordinal,                                                                  \
   #Name,                                                                    \
   slot,                                                                     \
   absent,                                                                   \
   static_cast<int32_t>(value),                                              \
   Caller<Result params>::kArgs,                                             \
   std::is_pointer_v<Result>,                                                \
   &Caller<Result params>::Export,                                           \
   &Caller<Result params>::Received},
const ForwardingRow kForwardingRows[] = {
#include "extension_rows.inc"
};

// The macro below inserts a row's kind word as it stands, so these enumerators must be spelled as
// the rows spell them. The walks take only forward.
enum MemberKind { ctor, dtor, assign, forward };

// Slots are numbered per class, so only writer and slot together identify a member. The null
// answer counts only where returnsValue is set.
struct MemberRow {
  int ordinal;
  bool writer;
  MemberKind kind;
  int slot;
  int64_t null;
  bool returnsValue;
  const char* itanium;
  int64_t (*call)(void* fn, Wrapper* self, Samples& s);
  bool (*received)(const TdUserCall& call, Samples& s);
};

template <class F>
struct MemberCaller : Caller<F> {};
// The special members are not walked here: a placeholder type.
template <class R, class A>
struct MemberCaller<R&(A&)> : Caller<void()> {};

#define TD_XML_MEMBER(ordinal, Class, kind, slot, Result, params, null, msvc, itanium) \
  {ordinal,                                                                            \
   std::is_same_v<Class, CTdXmlTextWriter>,                                            \
   kind,                                                                               \
   slot,                                                                               \
   static_cast<int64_t>(null),                                                         \
   !std::is_void_v<Result>,                                                            \
   itanium,                                                                            \
   &MemberCaller<Result params>::Member,                                               \
   &MemberCaller<Result params>::Received},
const MemberRow kMemberRows[] = {
#include "xml_member_rows.inc"
};

class Walk : public ExtensionTest {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no walk runs when the extension
  // cannot be found.
  void SetUp() override {
    ExtensionTest::SetUp();
    ASSERT_TRUE(IsFoundByName(kUserDllName)) << "the extension must be on the search path here";
  }

  // Every forwarding export answers as without extension and calls nothing.
  void WalkForwardingWithout(const LoadedLibrary& library, const TdUserDllControl* control) {
    for (const ForwardingRow& row : kForwardingRows) {
      SCOPED_TRACE(row.name);
      void* fn = library.ByOrdinal(row.ordinal);
      ASSERT_NE(fn, nullptr);
      Samples s;
      for (auto& buffer : s.scratch) buffer[0] = 'x';
      const int before = control ? control->callCount : 0;
      const int64_t got = row.call(fn, s);
      if (control) {
        EXPECT_EQ(control->callCount, before) << "nothing may be called";
      }
      switch (row.absent) {
        case kAbsentValue:
          EXPECT_EQ(got, row.value);
          break;
        case kAbsentNull:
          EXPECT_EQ(got, 0);
          break;
        case kAbsentNothing:
          break;
        case kAbsentEmptyText:
          EXPECT_EQ(got, 1);
          EXPECT_EQ(s.scratch[row.argCount - 1][0], 0) << "the buffer holds an empty text";
          break;
      }
    }
  }

  // Every forwarding member answers its null value and calls nothing.
  void WalkMembersWithout(const XmlMembers& xml, Wrapper* reader, Wrapper* writer,
                          const TdUserDllControl* control) {
    for (const MemberRow& row : kMemberRows) {
      if (row.kind != forward) continue;
      SCOPED_TRACE("member " + std::to_string(row.ordinal));
      void* fn = xml.Find(row.ordinal, row.itanium);
      ASSERT_NE(fn, nullptr);
      Samples s;
      const int before = control ? control->callCount : 0;
      const int64_t got = row.call(fn, row.writer ? writer : reader, s);
      if (control) {
        EXPECT_EQ(control->callCount, before) << "nothing may be called";
      }
      if (row.returnsValue) {
        EXPECT_EQ(got, row.null);
      }
    }
  }
};

TEST_F(Walk, EveryForwardingExportReachesItsSlotUnchanged) {
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  TdUserDllControl* control = Extension();
  ASSERT_NE(control, nullptr);
  const TDCHAR answer[] = {'o', 'k', 0};
  std::memcpy(control->text, answer, sizeof answer);
  for (int slot = 0; slot < TD_USER_SLOTS; ++slot) control->results[slot] = 7000 + slot;
  std::set<int> slots;
  for (const ForwardingRow& row : kForwardingRows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(slots.insert(row.slot).second) << "slot " << row.slot << " serves two exports";
    void* fn = api->library.ByOrdinal(row.ordinal);
    ASSERT_NE(fn, nullptr);
    Samples s;
    const int before = control->callCount;
    const int64_t got = row.call(fn, s);
    ASSERT_EQ(control->callCount, before + 1) << "one slot call";
    const TdUserCall& call = control->calls[before];
    EXPECT_EQ(call.iface, TD_USER_IFACE_DLL);
    EXPECT_EQ(call.slot, row.slot);
    EXPECT_TRUE(row.received(call, s)) << "the export's arguments, unchanged and in order";
    if (row.returnsText) {
      EXPECT_EQ(got, fixture::Widen(static_cast<const TDCHAR*>(control->text)));
    } else if (row.absent != kAbsentNothing) {
      EXPECT_EQ(got, 7000 + row.slot);
    }
  }
  for (int slot : slots) EXPECT_TRUE(slot <= 41 || (slot >= 46 && slot <= 48)) << "slot " << slot;
  // The text slot answering null: 216 hands the null back.
  control->textIsNull = 1;
  auto api216 = api->library.Ordinal<const TDCHAR * TDAPI_CALL(const TDCHAR*)>(216);
  EXPECT_EQ(api216(answer), nullptr);
}

TEST_F(Walk, WithoutInterfaceNothingIsCalled) {
  {
    // Never initialised: no extension at all.
    auto api = Load();
    WalkForwardingWithout(api->library, nullptr);
  }
  // Loaded, but its factory stored null: a loaded extension without interface.
  TdUserDllControl* control = HoldExtension();
  ASSERT_NE(control, nullptr);
  // Set before InitLocal, because the factory runs during initialisation; the count of 1 below
  // proves that it did run and the null came from it.
  control->factoryStoresNull = 1;
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(control->factoryCalls, 1);
  WalkForwardingWithout(api->library, control);
  XmlMembers xml(api->library);
  Wrapper reader, writer;
  xml.NewReader(&reader);
  xml.NewWriter(&writer, 3);
  EXPECT_EQ(reader.inner, nullptr);
  EXPECT_EQ(writer.inner, nullptr);
  WalkMembersWithout(xml, &reader, &writer, control);
  xml.EndReader(&reader);
  xml.EndWriter(&writer);
  // Covers construction and destruction as well: wrappers without object must not reach slots 42
  // to 45 either.
  EXPECT_EQ(control->callCount, 0);
  api.reset();
}

TEST_F(Walk, EveryMemberReachesItsInnerSlotUnchanged) {
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  TdUserDllControl* control = Extension();
  ASSERT_NE(control, nullptr);
  for (int slot = 0; slot < TD_USER_READER_SLOTS; ++slot) control->readerResults[slot] = 500 + slot;
  for (int slot = 0; slot < TD_USER_WRITER_SLOTS; ++slot) control->writerResults[slot] = 600 + slot;
  XmlMembers xml(api->library);
  Wrapper reader, writer;
  xml.NewReader(&reader);
  xml.NewWriter(&writer, 0x12345678u);
  ASSERT_EQ(control->objectsCreated, 2);
  const int readerId = 1, writerId = 2;
  ASSERT_EQ(control->callCount, 2);
  EXPECT_EQ(control->calls[0].slot, 42);
  EXPECT_EQ(control->calls[1].slot, 44);
  EXPECT_EQ(control->calls[1].args[1], 0x12345678) << "the writer's option reaches slot 44";
  std::set<std::pair<bool, int>> slots;
  int walked = 0;
  for (const MemberRow& row : kMemberRows) {
    if (row.kind != forward) continue;
    SCOPED_TRACE("member " + std::to_string(row.ordinal));
    EXPECT_TRUE(slots.insert({row.writer, row.slot}).second) << "an inner slot serves two members";
    void* fn = xml.Find(row.ordinal, row.itanium);
    ASSERT_NE(fn, nullptr);
    Samples s;
    const int before = control->callCount;
    const int64_t got = row.call(fn, row.writer ? &writer : &reader, s);
    ASSERT_EQ(control->callCount, before + 1) << "one slot call";
    const TdUserCall& call = control->calls[before];
    EXPECT_EQ(call.iface, row.writer ? TD_USER_IFACE_WRITER : TD_USER_IFACE_READER);
    EXPECT_EQ(call.objectId, row.writer ? writerId : readerId);
    EXPECT_EQ(call.slot, row.slot);
    EXPECT_TRUE(row.received(call, s)) << "the member's arguments, unchanged and in order";
    if (row.returnsValue) {
      EXPECT_EQ(got, (row.writer ? 600 : 500) + row.slot);
    }
    ++walked;
  }
  // Every forwarding member of the table was walked to its end.
  EXPECT_EQ(walked, std::count_if(std::begin(kMemberRows), std::end(kMemberRows),
                                  [](const MemberRow& row) { return row.kind == forward; }));
  EXPECT_EQ(slots.count({true, 12}), 0u) << "writer slot 12 is not used";
  xml.EndReader(&reader);
  xml.EndWriter(&writer);
  EXPECT_EQ(CallsOf(control, TD_USER_IFACE_DLL, 43), 1);
  EXPECT_EQ(CallsOf(control, TD_USER_IFACE_DLL, 45), 1);
  EXPECT_EQ(control->objectsAlive, 0);
  EXPECT_EQ(control->badDestroys, 0);
  EXPECT_EQ(control->callsOnDead, 0);
}

}  // namespace
}  // namespace td::test

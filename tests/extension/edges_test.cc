// The cases of the extension that a walk over the rows does not show: no
// extension anywhere, wrappers made before an initialisation, a creation
// slot that refuses, the writer's destruction, and assignment, which shares
// the inner object so that each one is destroyed exactly once.
#include "extension_fixture.h"

namespace td::test {
namespace {

const TDCHAR kName[] = {'n', 'o', 'd', 'e', 0};

using ForwardFn = int32_t TDAPI_CALL(int32_t, int32_t, int32_t);        // 265
using TwoFn = int32_t TDAPI_CALL(int32_t, int32_t);                     // 268
using FourFn = int32_t TDAPI_CALL(int32_t, int32_t, int32_t, int32_t);  // 263
using TextOutFn = int32_t TDAPI_CALL(int32_t, int32_t, TDCHAR*);        // 202

// The library cannot find the extension by name here, and no "System"
// directory is registered.
class NotOnSearchPath : public ExtensionTest {};

TEST_F(NotOnSearchPath, NoExtensionAnywhereThenTheForwardingExportsAnswerAlone) {
  ASSERT_FALSE(IsFoundByName(kUserDllName)) << "the extension must not be on the search path here";
  auto api = Load();
  EXPECT_EQ(api->InitLocal(), TD_E_FAIL);
  EXPECT_EQ(api->library.Ordinal<ForwardFn>(265)(1, 2, 3), 0);
  EXPECT_EQ(api->library.Ordinal<TwoFn>(268)(1, 2), -1);
  EXPECT_EQ(api->library.Ordinal<FourFn>(263)(1, 2, 3, 4), TD_E_FAIL);
  TDCHAR buffer[4] = {'x', 'y', 'z', 0};
  EXPECT_EQ(api->library.Ordinal<TextOutFn>(202)(1, 2, buffer), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 'y') << "only the first character is set";
  // And the wrappers stay without inner object.
  XmlMembers xml(api->library);
  Wrapper reader;
  xml.NewReader(&reader);
  EXPECT_EQ(reader.inner, nullptr);
  EXPECT_EQ(xml.LoadFile(&reader, kName, 0), TD_E_FAIL);
  xml.EndReader(&reader);
}

class Edges : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    ASSERT_TRUE(IsFoundByName(kUserDllName)) << "the extension must be on the search path here";
  }
};

TEST_F(Edges, ReaderMadeBeforeInitialisationStaysInertAfterIt) {
  TdUserDllControl* control = HoldExtension();
  ASSERT_NE(control, nullptr);
  auto api = Load();
  XmlMembers xml(api->library);
  Wrapper reader;
  xml.NewReader(&reader);
  EXPECT_EQ(xml.LoadFile(&reader, kName, 0), TD_E_FAIL);
  EXPECT_EQ(xml.Read(&reader), 0);
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  control->readerResults[0] = 0;
  control->readerResults[10] = 1;
  EXPECT_EQ(xml.LoadFile(&reader, kName, 0), TD_E_FAIL);
  EXPECT_EQ(xml.Read(&reader), 0);
  xml.EndReader(&reader);
  EXPECT_EQ(control->callCount, 0) << "no slot, 42 and 43 included";
  // A reader made now has its object.
  Wrapper later;
  xml.NewReader(&later);
  EXPECT_EQ(xml.Read(&later), 1);
  xml.EndReader(&later);
  EXPECT_EQ(control->objectsCreated, 1);
  EXPECT_EQ(control->objectsAlive, 0);
  api.reset();
}

TEST_F(Edges, WriterMadeAfterInitialisationForwardsAndIsDestroyedOnce) {
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  TdUserDllControl* control = Extension();
  ASSERT_NE(control, nullptr);
  XmlMembers xml(api->library);
  Wrapper writer;
  xml.NewWriter(&writer, 1);
  ASSERT_NE(writer.inner, nullptr);
  xml.WriteStartElement(&writer, kName);
  ASSERT_EQ(control->callCount, 2);
  const TdUserCall& call = control->calls[1];
  EXPECT_EQ(call.iface, TD_USER_IFACE_WRITER);
  EXPECT_EQ(call.slot, 9);
  EXPECT_EQ(call.args[0], fixture::Widen(static_cast<const TDCHAR*>(kName)));
  xml.EndWriter(&writer);
  EXPECT_EQ(CallsOf(control, TD_USER_IFACE_DLL, 45), 1);
  EXPECT_EQ(control->objectsDestroyed, 1);
  EXPECT_EQ(control->badDestroys, 0);
}

// A creation slot that refuses (a negative result, the pointer it stored
// left aside) or succeeds without storing anything: no inner object; the
// members answer their null values and nothing is called or destroyed.
TEST_F(Edges, CreationThatFailsLeavesTheWrapperWithoutObject) {
  struct Case {
    const char* what;
    int32_t result;
    int32_t storesNull;
  };
  const Case cases[] = {{"negative result", TD_E_FAIL, 0}, {"-1", -1, 0}, {"null stored", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto api = Load();
    ASSERT_EQ(api->InitLocal(), TD_S_OK);
    TdUserDllControl* control = Extension();
    ASSERT_NE(control, nullptr);
    control->results[42] = control->results[44] = c.result;
    control->createStoresNull = c.storesNull;
    control->readerResults[10] = control->writerResults[0] = 5;
    XmlMembers xml(api->library);
    Wrapper reader, writer;
    xml.NewReader(&reader);
    xml.NewWriter(&writer, 0);
    EXPECT_EQ(reader.inner, nullptr);
    EXPECT_EQ(writer.inner, nullptr);
    EXPECT_EQ(xml.Read(&reader), 0);
    EXPECT_EQ(xml.LoadFile(&reader, kName, 0), TD_E_FAIL);
    xml.WriteStartElement(&writer, kName);
    xml.EndReader(&reader);
    xml.EndWriter(&writer);
    EXPECT_EQ(control->callCount, 2) << "slots 42 and 44 only";
    EXPECT_EQ(control->callsOnDead, 0);
    EXPECT_EQ(control->badDestroys, 0);
  }
}

// a = b: a's own object is destroyed and a uses b's from then on, b
// unchanged; the shared object goes with the last of its wrappers. At the
// end every object was destroyed exactly once and no destroyed one was
// called (the recording extension counts both; under AddressSanitizer a
// call on a destroyed object is a use after free as well).
TEST_F(Edges, AssignmentSharesTheInnerObject) {
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  TdUserDllControl* control = Extension();
  ASSERT_NE(control, nullptr);
  XmlMembers xml(api->library);

  struct Kind {
    const char* what;
    void (*make)(const XmlMembers&, Wrapper*);
    void (*end)(const XmlMembers&, Wrapper*);
    Wrapper* (*assign)(const XmlMembers&, Wrapper*, Wrapper*);
    void (*use)(const XmlMembers&, Wrapper*);  // one forwarding member
    int iface;
  };
  const Kind kinds[] = {
      {"reader", [](const XmlMembers& x, Wrapper* w) { x.NewReader(w); },
       [](const XmlMembers& x, Wrapper* w) { x.EndReader(w); },
       [](const XmlMembers& x, Wrapper* a, Wrapper* b) { return x.AssignReader(a, b); },
       [](const XmlMembers& x, Wrapper* w) { x.Read(w); }, TD_USER_IFACE_READER},
      {"writer", [](const XmlMembers& x, Wrapper* w) { x.NewWriter(w, 0); },
       [](const XmlMembers& x, Wrapper* w) { x.EndWriter(w); },
       [](const XmlMembers& x, Wrapper* a, Wrapper* b) { return x.AssignWriter(a, b); },
       [](const XmlMembers& x, Wrapper* w) { x.WriteStartElement(w, kName); },
       TD_USER_IFACE_WRITER},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    const int destroyed = control->objectsDestroyed;
    Wrapper a, b, c;
    k.make(xml, &a);
    k.make(xml, &b);
    const int bId = control->lastObjectId;
    EXPECT_EQ(k.assign(xml, &a, &b), &a) << "returns the target";
    EXPECT_EQ(control->objectsDestroyed, destroyed + 1) << "a's own object is destroyed";
    EXPECT_EQ(a.inner, b.inner) << "the inner pointer is copied unchanged";
    for (Wrapper* w : {&a, &b}) {
      const int calls = control->callCount;
      k.use(xml, w);
      ASSERT_EQ(control->callCount, calls + 1);
      EXPECT_EQ(control->calls[calls].iface, k.iface);
      EXPECT_EQ(control->calls[calls].objectId, bId) << "both forward to b's object";
    }
    // Self-assignment, and assigning the object a already uses, change nothing.
    EXPECT_EQ(k.assign(xml, &a, &a), &a);
    k.assign(xml, &a, &b);
    EXPECT_EQ(control->objectsDestroyed, destroyed + 1);
    // A wrapper without object assigned: a lets go, b keeps the object.
    k.assign(xml, &a, &c);
    EXPECT_EQ(a.inner, nullptr);
    EXPECT_EQ(control->objectsDestroyed, destroyed + 1) << "b still uses it";
    k.assign(xml, &c, &b);
    k.end(xml, &b);
    EXPECT_EQ(control->objectsDestroyed, destroyed + 1) << "c still uses it";
    const int calls = control->callCount;
    k.end(xml, &c);
    EXPECT_EQ(control->objectsDestroyed, destroyed + 2) << "the last wrapper destroys it";
    EXPECT_EQ(control->callCount, calls + 1);
    k.end(xml, &a);
    EXPECT_EQ(control->callCount, calls + 1) << "a destroys nothing";
  }
  EXPECT_EQ(control->objectsAlive, 0);
  EXPECT_EQ(control->badDestroys, 0) << "an object destroyed twice";
  EXPECT_EQ(control->callsOnDead, 0) << "a destroyed object called";
}

}  // namespace
}  // namespace td::test

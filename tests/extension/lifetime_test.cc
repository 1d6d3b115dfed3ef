// Wrappers that outlive the extension: Uninitialise unloads it, and from
// then on a wrapper made before answers as one without object and its
// destruction calls nothing, also after the extension is loaded again. The
// classes and the library state are linked into this program, since no
// export uninitialises the library without unloading it; the recording
// extension is held loaded by the test so that what reaches it stays
// visible (and its objects stay valid: a call on one would be recorded, not
// crash).
#include <gtest/gtest.h>

#include <cstring>

#include "api/core/library.h"
#include "api/core/lifecycle.h"
#include "api/core/userdll.h"
#include "platform/sync.h"
#include "support/tdapi_loader.h"
#include "tdapi/tdapi_xml.h"
#include "userdll_control.h"

namespace td::test {
namespace {

const TDCHAR kName[] = {'n', 0};

class Lifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windows runs the attach step from DllMain, which a program does not
    // have; Linux ran it when this program started.
    if (!Library().libraryLock) AttachLibrary();
    ASSERT_TRUE(held_.loaded()) << TD_USERDLL_SEARCH_PATH;
    control_ = reinterpret_cast<TdUserDllControlFn>(held_.ByName(TD_USERDLL_CONTROL_EXPORT))();
    std::memset(control_, 0, sizeof *control_);
    control_->readerResults[10] = 7;
    control_->writerResults[0] = 8;
  }
  void TearDown() override { Uninitialise(false); }

  // What an initialisation does for the extension.
  void LoadExtension() {
    LibraryState& lib = Library();
    ASSERT_EQ(ExtensionLoader().Load(&lib.extension), kS_OK);
    ASSERT_NE(lib.extension, nullptr);
    lib.SetExtensionLoaded(true);
  }
  int Calls(int iface, int slot) const { return TdUserCallsOf(control_, iface, slot, 0); }

  LoadedLibrary held_{TD_USERDLL_SEARCH_PATH};
  TdUserDllControl* control_ = nullptr;
};

TEST_F(Lifetime, WrappersOutlivingTheExtensionCallNothing) {
  LoadExtension();
  {
    CTdXmlTextReader reader;
    CTdXmlTextWriter writer(0);
    EXPECT_EQ(reader.read(), 7);
    EXPECT_EQ(writer.get_Indented(), 8);
    ASSERT_EQ(control_->objectsAlive, 2);
    const int before = control_->callCount;

    Uninitialise(false);
    EXPECT_EQ(reader.read(), 0);
    EXPECT_EQ(reader.loadFile(kName, 0), kE_FAIL);
    EXPECT_EQ(writer.get_Indented(), 0);
    writer.WriteStartElement(kName);
    EXPECT_EQ(control_->callCount, before);

    // Loaded anew: the old wrappers stay without object; a new one has one.
    LoadExtension();
    EXPECT_EQ(reader.read(), 0);
    writer.WriteStartElement(kName);
    EXPECT_EQ(control_->callCount, before);
    CTdXmlTextReader fresh;
    EXPECT_EQ(fresh.read(), 7);
    EXPECT_EQ(control_->calls[control_->callCount - 1].objectId, control_->lastObjectId);

    // Moving a dead object neither calls nor destroys it.
    CTdXmlTextReader target;
    const int destroyed = control_->objectsDestroyed;
    target = reader;
    EXPECT_EQ(control_->objectsDestroyed, destroyed + 1) << "target's own, live object";
    EXPECT_EQ(target.read(), 0);
  }
  // Destruction: only the objects of the current load are destroyed.
  EXPECT_EQ(Calls(TD_USER_IFACE_DLL, 43), 2);  // target's own, then fresh
  EXPECT_EQ(Calls(TD_USER_IFACE_DLL, 45), 0);
  EXPECT_EQ(control_->objectsAlive, 2) << "the first load's objects were left alone";
  EXPECT_EQ(control_->callsOnDead, 0);
  EXPECT_EQ(control_->badDestroys, 0);
}

}  // namespace
}  // namespace td::test

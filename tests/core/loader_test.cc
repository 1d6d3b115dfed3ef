// Finding the user-extension library: by name through the system's search,
// else under the registered "System" directory, else nowhere.
#include "core_fixture.h"

namespace td::test {
namespace {

// Tests of this suite run where the extension is on the search path.
class ExtensionOnSearchPath : public CoreTest {};

TEST_F(ExtensionOnSearchPath, IsLoadedByNameWithoutAskingForSystem) {
  ASSERT_TRUE(IsFoundByName(kUserDllName));
  RegisterSystemDir(TD_USERDLL_SYSTEM_DIR);  // present, but must not be used
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_TRUE(IsPathLoaded(TD_USERDLL_SEARCH_PATH));
  EXPECT_FALSE(IsPathLoaded(TD_USERDLL_SYSTEM_PATH));
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}

// Tests of this suite run where the extension is not on the search path
// (a CTest registration of its own).
class NotOnSearchPath : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_FALSE(IsFoundByName(kUserDllName))
        << "the extension must not be on the search path here";
  }
};

TEST_F(NotOnSearchPath, IsLoadedFromBinUnderTheSystemDirectory) {
  RegisterSystemDir(TD_USERDLL_SYSTEM_DIR);
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_TRUE(IsPathLoaded(TD_USERDLL_SYSTEM_PATH));
  ASSERT_NE(Extension(), nullptr);
  EXPECT_EQ(Extension()->factoryCalls, 1);
  EXPECT_EQ(api->ReleaseLibrary(), 0);
}

TEST_F(NotOnSearchPath, WithNoExtensionAnywhereInitFailsButTheControllerStays) {
  ScriptIntWrite(kReadItemSlot, 1, 5);
  auto api = Load();
  EXPECT_EQ(api->InitLocal(), TD_E_FAIL);
  EXPECT_FALSE(IsModuleLoaded(kUserDllName));
  EXPECT_EQ(controller_->controllersCreated, 1);
  // The increment was taken back (218 gives -1), yet the library is Local.
  int32_t value = 0;
  ASSERT_NE(api->ReadItem, nullptr);
  EXPECT_EQ(api->ReadItem(3219, &value), TD_S_OK);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(CallsOfSlot(kReadItemSlot), 1);
  // The next call that raises the count to 1 only retries the extension.
  RegisterSystemDir(TD_USERDLL_SYSTEM_DIR);
  EXPECT_EQ(api->InitLocal(), TD_S_OK);
  EXPECT_EQ(controller_->controllersCreated, 1);
  EXPECT_TRUE(IsPathLoaded(TD_USERDLL_SYSTEM_PATH));
  EXPECT_EQ(api->ReleaseLibrary(), 0);
  EXPECT_EQ(api->ReleaseLibrary(), -1);
}

TEST_F(NotOnSearchPath, ALibraryWithoutOrdinalOneIsNotKept) {
  RegisterSystemDir(TD_USERDLL_NOORDINAL_DIR);
  auto api = Load();
  EXPECT_EQ(api->InitLocal(), TD_E_FAIL);
  EXPECT_FALSE(IsPathLoaded(TD_USERDLL_NOORDINAL_PATH));
  EXPECT_FALSE(IsModuleLoaded(kUserDllName));
  EXPECT_EQ(api->ReleaseLibrary(), -1);
}

TEST_F(NotOnSearchPath, ASystemDirectoryTooLongForThePathIsNotTried) {
  // 241 characters + "\Bin\TDUSER.DLL" + terminator is 257: one too many.
  std::string dir = std::string(TD_USERDLL_SYSTEM_DIR) + "/";
  while (NativePath(dir).size() < 241) dir += "x";
  RegisterSystemDir(dir);
  auto api = Load();
  EXPECT_EQ(api->InitLocal(), TD_E_FAIL);
  EXPECT_FALSE(IsModuleLoaded(kUserDllName));
  EXPECT_EQ(api->ReleaseLibrary(), -1);
}

}  // namespace
}  // namespace td::test

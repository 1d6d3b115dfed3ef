// The library with an extension written in C from the documented header
// (c_extension.c) on the search path: the slots it fills answer through the
// forwarding exports and the reader class, doubles included.
#include "extension_fixture.h"

namespace td::test {
namespace {

class CExtension : public ExtensionTest {};

TEST_F(CExtension, ItsSlotsAnswerThroughTheExports) {
  auto api = Load();
  ASSERT_EQ(api->InitLocal(), TD_S_OK);
  auto alive = reinterpret_cast<int32_t (*)()>(
      ExportOfLoadedModule(kUserDllName, "TdCExtensionReadersAlive"));
  ASSERT_NE(alive, nullptr) << "the C extension must be the one on the search path here";
  EXPECT_EQ((api->library.Ordinal<int32_t TDAPI_CALL(int32_t, int32_t, int32_t)>(265)(1, 2, 3)), 6);
  const TDCHAR question[] = {'?', 0};
  const TDCHAR* text =
      api->library.Ordinal<const TDCHAR * TDAPI_CALL(const TDCHAR*)>(216)(question);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Ascii(text), "ok");
  EXPECT_EQ((api->library.Ordinal<int32_t TDAPI_CALL(int32_t, double, double, double, double)>(279)(
                1, 0.5, 1.5, 2.0, 3.0)),
            8);
  XmlMembers xml(api->library);
  Wrapper reader;
  xml.NewReader(&reader);
  EXPECT_EQ(alive(), 1);
  EXPECT_EQ(xml.Read(&reader), 1);
  xml.EndReader(&reader);
  EXPECT_EQ(alive(), 0);
}

}  // namespace
}  // namespace td::test

// An application that links the library's import library (Windows) or the
// shared object (Linux) and calls the exports by their names in the public
// header: on Windows the names bind to ordinals, since the DLL has no export
// names, so the program would not even load if they did not.
#include <gtest/gtest.h>

#include "tdapi/tdapi.h"

namespace {

TEST(CatalogueLinked, NamesFromTheHeaderReachTheLibrary) {
  int32_t longest = 0;
  // Nothing initialised: the catalogue answers E_FAIL, 355 in every state.
  EXPECT_EQ(Api326(&longest), TD_E_FAIL);
  EXPECT_EQ(Api355(), TD_E_FAIL);
  EXPECT_EQ(Api7(&longest), TD_E_FAIL);
  EXPECT_EQ(longest, 0);
}

#if !defined(_WIN32)
TEST(CatalogueLinked, ResolverFindsTheNamedFunctions) {
  EXPECT_EQ(TdApiByOrdinal(7), reinterpret_cast<void*>(&Api7));
  EXPECT_EQ(TdApiByOrdinal(255), reinterpret_cast<void*>(&Api7));
  EXPECT_EQ(TdApiByOrdinal(402), reinterpret_cast<void*>(&InitLocal));
  EXPECT_EQ(TdApiByOrdinal(290), reinterpret_cast<void*>(&Api290));
  EXPECT_EQ(TdApiByOrdinal(0), nullptr);
  EXPECT_EQ(TdApiByOrdinal(1290), nullptr);
}
#endif

}  // namespace

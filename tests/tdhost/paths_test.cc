// Remote paths map into the file directory and never out of it.
#include <gtest/gtest.h>

#include "tests/tdhost/raw_client.h"
#include "tools/tdhost/file_paths.h"

namespace tdhost::test {
namespace {

namespace fs = std::filesystem;

struct Mapped {
  const char16_t* remote;
  const char* relative;  // under the root, "/" between names; null: refused
};

const Mapped kPaths[] = {
    {u"\\DiskC\\NcFiles\\part.nc", "DiskC/NcFiles/part.nc"},
    {u"DiskC/NcFiles/part.nc", "DiskC/NcFiles/part.nc"},
    {u"part.nc", "part.nc"},
    {u"C:\\Data\\part.nc", "C/Data/part.nc"},
    {u"c:/Data/part.nc", "C/Data/part.nc"},
    {u"\\a b\\x.y.z", "a b/x.y.z"},
    {u"\\..\\outside.nc", nullptr},
    {u"\\DiskC\\..\\..\\outside.nc", nullptr},
    {u"..", nullptr},
    {u"\\DiskC\\.\\part.nc", nullptr},
    {u"\\DiskC\\...\\part.nc", nullptr},  // Windows drops trailing dots
    {u"\\DiskC\\.. \\part.nc", nullptr},  // and trailing spaces
    {u"\\\\server\\share\\part.nc", nullptr},
    {u"\\DiskC\\\\part.nc", nullptr},
    {u"\\DiskC\\", nullptr},
    {u"\\", nullptr},
    {u"", nullptr},
    {u"C:part.nc", nullptr},
    {u"C:", nullptr},
    {u"\\D:\\part.nc", nullptr},
    {u"\\DiskC\\C:\\part.nc", nullptr},
    {u"\\DiskC\\a?b", nullptr},
    {u"\\DiskC\\a\tb", nullptr},
    {u"\\DiskC\\NUL", nullptr},
    {u"\\DiskC\\com1.txt", nullptr},
    {u"\\DiskC\\a\xD800"
     u"b",
     nullptr},
};

TEST(RemotePath, MapsUnderTheRootOrRefuses) {
  fs::path root = fs::temp_directory_path() / "tdhost-paths-root";
  fs::create_directories(root);
  fs::path base = fs::weakly_canonical(root);
  for (const Mapped& m : kPaths) {
    SCOPED_TRACE(PrintablePath(m.remote));
    fs::path out;
    std::string why;
    bool ok = MapRemotePath(root, m.remote, &out, &why);
    ASSERT_EQ(ok, m.relative != nullptr) << why;
    if (ok) {
      EXPECT_EQ(out, base / fs::path(m.relative).make_preferred());
    }
  }
  std::u16string tooLong = u"\\" + std::u16string(kMaxRemotePathUnits, u'a');
  fs::path out;
  std::string why;
  EXPECT_FALSE(MapRemotePath(root, tooLong, &out, &why));
  fs::remove_all(root);
}

TEST_F(FileHostTest, RefusesSetUpsOfPathsOutsideTheDirectory) {
  WriteFile(dir_.parent_path() / "tdhost-outside.nc", Pattern(10, 1));
  for (const char16_t* remote :
       {u"\\..\\tdhost-outside.nc", u"..\\tdhost-outside.nc", u"\\\\x\\y", u"\\DiskC\\NUL", u""}) {
    SCOPED_TRACE(PrintablePath(remote));
    for (uint16_t type : {32, 33}) {
      SetUpReply r = SetUpTransfer(type, remote);
      EXPECT_EQ(r.type, type);
      EXPECT_EQ(r.code(), 1u);
      EXPECT_EQ(r.port(), 0u);
    }
    EXPECT_EQ(Query(2, remote).param, 0u);
    EXPECT_EQ(Query(3, remote).param, 0xFFFFFFFFu);
  }
  EXPECT_EQ(ReadFile(dir_.parent_path() / "tdhost-outside.nc"), Pattern(10, 1)) << "not truncated";
  fs::remove(dir_.parent_path() / "tdhost-outside.nc");
}

#if !defined(_WIN32)
// A link inside the directory that leads out of it is not followed.
TEST(RemotePath, RefusesALinkOutOfTheRoot) {
  fs::path root = fs::temp_directory_path() / "tdhost-paths-link";
  fs::remove_all(root);
  fs::create_directories(root);
  fs::create_directory_symlink(fs::temp_directory_path(), root / "out");
  fs::path out;
  std::string why;
  EXPECT_FALSE(MapRemotePath(root, u"\\out\\x.nc", &out, &why));
  EXPECT_TRUE(MapRemotePath(root, u"\\in\\x.nc", &out, &why)) << why;
  fs::remove_all(root);
}
#endif

}  // namespace
}  // namespace tdhost::test

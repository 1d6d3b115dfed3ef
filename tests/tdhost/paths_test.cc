// Remote paths map into the file directory and never out of it.
#include <gtest/gtest.h>

#include "tests/tdhost/raw_client.h"
#include "tools/tdhost/file_paths.h"

namespace tdhost::test {
namespace {

namespace fs = std::filesystem;

struct Mapped {
  const char16_t* remote;
  // Under the root, "/" between names ("" the root itself); null: refused.
  const char* file;       // as a file of the transfer service
  const char* directory;  // as a directory to list
};

const Mapped kPaths[] = {
    {u"\\DiskC\\NcFiles\\part.nc", "DiskC/NcFiles/part.nc", "DiskC/NcFiles/part.nc"},
    {u"DiskC/NcFiles/part.nc", "DiskC/NcFiles/part.nc", "DiskC/NcFiles/part.nc"},
    {u"part.nc", "part.nc", "part.nc"},
    {u"C:\\Data\\part.nc", "C/Data/part.nc", "C/Data/part.nc"},
    {u"c:/Data/part.nc", "C/Data/part.nc", "C/Data/part.nc"},
    {u"\\a b\\x.y.z", "a b/x.y.z", "a b/x.y.z"},
    {u"\\..\\outside.nc", nullptr, nullptr},
    {u"\\DiskC\\..\\..\\outside.nc", nullptr, nullptr},
    {u"..", nullptr, nullptr},
    {u"\\DiskC\\.\\part.nc", nullptr, "DiskC/part.nc"},
    {u"\\DiskC\\...\\part.nc", nullptr, nullptr},  // Windows drops trailing dots
    {u"\\DiskC\\.. \\part.nc", nullptr, nullptr},  // and trailing spaces
    {u"\\\\server\\share\\part.nc", nullptr, nullptr},
    {u"\\DiskC\\\\part.nc", nullptr, nullptr},
    {u"\\DiskC\\", nullptr, "DiskC"},
    {u"\\DiskC\\\\", nullptr, nullptr},
    {u"\\", nullptr, ""},
    {u"", nullptr, ""},
    {u".", nullptr, ""},
    {u"C:part.nc", nullptr, nullptr},
    {u"C:", nullptr, "C"},
    {u"C:\\", nullptr, "C"},
    {u"\\D:\\part.nc", nullptr, nullptr},
    {u"\\DiskC\\C:\\part.nc", nullptr, nullptr},
    {u"\\DiskC\\a?b", nullptr, nullptr},
    {u"\\DiskC\\a\tb", nullptr, nullptr},
    {u"\\DiskC\\NUL", nullptr, nullptr},
    {u"\\DiskC\\com1.txt", nullptr, nullptr},
    {u"\\DiskC\\a\xD800"
     u"b",
     nullptr, nullptr},
};

TEST(RemotePath, MapsUnderTheRootOrRefuses) {
  fs::path root = fs::temp_directory_path() / "tdhost-paths-root";
  fs::create_directories(root);
  fs::path base = fs::weakly_canonical(root);
  for (const Mapped& m : kPaths) {
    SCOPED_TRACE(PrintablePath(m.remote));
    for (const bool directory : {false, true}) {
      SCOPED_TRACE(directory ? "directory" : "file");
      const char* want = directory ? m.directory : m.file;
      fs::path out;
      std::string why;
      bool ok = directory ? MapRemoteDirectory(root, m.remote, &out, &why)
                          : MapRemotePath(root, m.remote, &out, &why);
      ASSERT_EQ(ok, want != nullptr) << why;
      if (ok) {
        EXPECT_EQ(out, *want ? base / fs::path(want).make_preferred() : base);
      }
    }
  }
  std::u16string tooLong = u"\\" + std::u16string(kMaxRemotePathUnits, u'a');
  fs::path out;
  std::string why;
  EXPECT_FALSE(MapRemotePath(root, tooLong, &out, &why));
  EXPECT_FALSE(MapRemoteDirectory(root, tooLong, &out, &why));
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
  EXPECT_FALSE(MapRemoteDirectory(root, u"\\out", &out, &why));
  EXPECT_TRUE(MapRemotePath(root, u"\\in\\x.nc", &out, &why)) << why;
  fs::remove_all(root);
}
#endif

}  // namespace
}  // namespace tdhost::test

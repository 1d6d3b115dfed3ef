// Ordinals 346 (the system's version), 354 (a directory of the controller)
// and 364 (free space of "NcFiles") with twins 1346, 1354 and 1364: this
// machine in local mode, the simulated host remotely.
#include <cstring>

#include "hostsvc_fixture.h"
#include "platform/system_version.h"

namespace td::test {
namespace {

// Tests start with the library loaded but not initialised, and each picks its mode itself through
// GoLocal or GoRemote.
class SystemInfo : public HostServiceTest {};

TEST_F(SystemInfo, TheVersionAndTheSystemsNameCutToTheCapacity) {
  uint32_t major = 0, minor = 0;
  tdstring system;
  ASSERT_TRUE(platform::QuerySystemVersion(&major, &minor, &system));
#ifdef _WIN32
  EXPECT_EQ(Ascii(system.c_str()), "Windows");
#endif
  int32_t ma = -1, mi = -1;
  TDCHAR name[20];
  EXPECT_EQ(hs_->GetOsVersion(&ma, &mi, name, 16), TD_E_FAIL) << "uninitialised";
  EXPECT_EQ(ma, -1);
  ASSERT_NO_FATAL_FAILURE(GoLocal());
  struct Case {
    int32_t capacity;
    size_t length;
  };
  for (const Case c :
       {Case{4, 3}, Case{1, 0}, Case{0, 0}, Case{16, std::min<size_t>(system.size(), 15)}}) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity));
    std::fill(std::begin(name), std::end(name), TDCHAR{0x7E});
    ma = mi = -1;
    EXPECT_EQ(hs_->GetOsVersion(&ma, &mi, name, c.capacity), TD_S_OK);
    EXPECT_EQ(ma, static_cast<int32_t>(major));
    EXPECT_EQ(mi, static_cast<int32_t>(minor));
    if (c.capacity == 0) {
      EXPECT_EQ(name[0], 0x7E) << "no text written";
      continue;
    }
    EXPECT_EQ(tdstring(name), system.substr(0, c.length));
    EXPECT_EQ(name[c.capacity], 0x7E);
  }
  EXPECT_EQ(controller_->callCount, 0);
  EXPECT_EQ(api_->ReleaseLibrary(), 0);
}

TEST_F(SystemInfo, TheFreeSpaceOfTheRegisteredNcFilesDirectory) {
  std::string linux;
  const fs::path dir = WorkDir("ncfiles", &linux);
  uint64_t bytes = 0;
  EXPECT_EQ(hs_->GetNcFilesFreeSpace(&bytes), TD_E_FAIL) << "uninitialised";
  ASSERT_NO_FATAL_FAILURE(GoLocal());
  EXPECT_EQ(hs_->GetNcFilesFreeSpace(&bytes), TD_E_FAIL) << "not registered";
  ScriptIntWrite(kReadItemSlot, 1, 2);
  registry_.SetString(std::string(kSystemConfigKey) + "2", "NcFiles", NativePath(linux));
  ASSERT_EQ(hs_->GetNcFilesFreeSpace(&bytes), TD_S_OK);
  // What the caller may use, as the file system says it now; others write
  // meanwhile, so within 256 MiB.
  const uintmax_t available = fs::space(dir).available;
  const uint64_t slack = 256ull << 20;
  EXPECT_GT(bytes + slack, available);
  EXPECT_LT(bytes, available + slack);
  registry_.SetString(std::string(kSystemConfigKey) + "2", "NcFiles",
                      NativePath(linux + "/missing"));
  EXPECT_EQ(hs_->GetNcFilesFreeSpace(&bytes), TD_E_FAIL) << "a location the system cannot examine";
  EXPECT_EQ(api_->ReleaseLibrary(), 0);
}

TEST_F(SystemInfo, TheControllerDirectoryLocallyIsTheRegisteredOne) {
  // Only the registered text is compared, so the directory need not exist on the machine running
  // the test.
  registry_.SetString(kDirsKey, "Shared", "C:\\Shared");
  const tdstring shared = Text("Shared");
  TDCHAR buffer[32];
  EXPECT_EQ(hs_->GetControllerDir(shared.c_str(), buffer, 32), TD_E_FAIL) << "uninitialised";
  ASSERT_NO_FATAL_FAILURE(GoLocal());
  EXPECT_EQ(hs_->GetControllerDir(shared.c_str(), buffer, 32), TD_S_OK);
  EXPECT_EQ(Ascii(buffer), "C:\\Shared");
  const tdstring other = Text("Unknown");
  EXPECT_EQ(hs_->GetControllerDir(other.c_str(), buffer, 32), TD_E_FAIL);
  EXPECT_EQ(api_->ReleaseLibrary(), 0);
}

// Each remote form and its twin reach their own host, which answers as its
// control lines say.
TEST_F(SystemInfo, RemotelyTheHostAnswersForItsMachine) {
  for (const char* at : {"", "@127.0.0.2 "}) {
    HostOk(std::string(at) + "host-os 6 1 Windows");
    HostOk(std::string(at) + "host-free 0x123456789ABC");
    HostOk(std::string(at) + "host-dir Shared D:\\Shared");
  }
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  TDLINK h = Open(kHost2);
  for (int twin = 0; twin < 2; ++twin) {
    SCOPED_TRACE(twin ? "twin" : "globalLink");
    int32_t ma = 0, mi = 0;
    TDCHAR name[8];
    std::fill(std::begin(name), std::end(name), TDCHAR{0x7E});
    EXPECT_EQ(twin ? hs_->Api1346(h, &ma, &mi, name, 4) : hs_->GetOsVersion(&ma, &mi, name, 4),
              TD_S_OK);
    EXPECT_EQ(ma, 6);
    EXPECT_EQ(mi, 1);
    EXPECT_EQ(Ascii(name), "Win");
    EXPECT_EQ(name[4], 0x7E);

    uint8_t bytes[12];
    std::memset(bytes, 0xEE, sizeof bytes);
    EXPECT_EQ(twin ? hs_->Api1364(h, bytes) : hs_->GetNcFilesFreeSpace(bytes), TD_S_OK);
    uint64_t value = 0;
    std::memcpy(&value, bytes, 8);
    EXPECT_EQ(value, 0x123456789ABCull);
    EXPECT_EQ(bytes[8], 0xEE) << "eight bytes only";

    const tdstring shared = Text("Shared"), other = Text("Other");
    TDCHAR dir[32] = {0};
    EXPECT_EQ(twin ? hs_->Api1354(h, shared.c_str(), dir, 32)
                   : hs_->GetControllerDir(shared.c_str(), dir, 32),
              TD_S_OK);
    EXPECT_EQ(Ascii(dir), "D:\\Shared");
    EXPECT_EQ(twin ? hs_->Api1354(h, other.c_str(), dir, 32)
                   : hs_->GetControllerDir(other.c_str(), dir, 32),
              TD_E_FAIL);
  }
  EXPECT_EQ(controller_->callCount, 0);
  // A twin on no handle sends nothing.
  ClearLog(kHost2);
  uint64_t bytes = 0;
  EXPECT_EQ(hs_->Api1364(nullptr, &bytes), TD_E_FAIL);
  EXPECT_TRUE(Codes(kHost2).empty());
}

}  // namespace
}  // namespace td::test

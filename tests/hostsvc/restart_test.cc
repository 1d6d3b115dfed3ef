// Ordinal 345 and twin 1345: the restart program started locally (a
// stand-in at the place the library starts it from, recording its
// arguments) or the host asked to restart its controller.
#include <fstream>

#include "hostsvc_fixture.h"

namespace td::test {
namespace {

class RestartController : public HostServiceTest {
 protected:
  void SetUp() override {
    HostServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(PlaceStandIn("shared"));
  }
  void TearDown() override {
#ifdef _WIN32
    std::error_code error;
    fs::current_path(previous_, error);
#endif
    HostServiceTest::TearDown();
  }

  // The stand-in where "\DiskC\Shared\dotnet\RestartCNC.exe" leads: on
  // Windows below the current drive's root (the test's own C: drive), on
  // POSIX below the registered "Shared" directory (named `shared` here).
  void PlaceStandIn(const std::string& shared) {
#ifdef _WIN32
    previous_ = fs::current_path();
    fs::current_path("C:\\");
    dotnet_ = fs::path("C:\\DiskC\\Shared\\dotnet");
    std::error_code error;
    fs::remove_all(dotnet_, error);
    fs::create_directories(dotnet_);
    const fs::path program = dotnet_ / "RestartCNC.exe";
#else
    std::string linux;
    const fs::path dir = WorkDir(shared, &linux);
    registry_.SetString(kDirsKey, "Shared", linux);
    dotnet_ = dir / "dotnet";
    fs::create_directories(dotnet_);
    const fs::path program = dotnet_ / "RestartCNC";
#endif
    fs::copy_file(NativePath(TD_HOSTSVC_STANDIN_PATH), program,
                  fs::copy_options::overwrite_existing);
  }
  fs::path Recorded() const { return dotnet_ / "RestartCNC.args"; }
  // The arguments the stand-in received, once it wrote them.
  std::vector<std::string> Arguments() {
    EXPECT_TRUE(AwaitFile(Recorded(), 10000)) << "the restart program did not run";
    std::vector<std::string> lines = Lines(Recorded());
    std::error_code error;
    fs::remove(Recorded(), error);
    return lines;
  }

  fs::path dotnet_;
#ifdef _WIN32
  fs::path previous_;
#endif
};

using Words = std::vector<std::string>;

TEST_F(RestartController, PassesTheNumbersAsTheProgramsParameters) {
  struct Case {
    int32_t d, t, force;
    Words words;
  };
  const Case cases[] = {
      {1, 5, 0, {"/D1", "/T5", "/C"}},
      {2, 30, 1, {"/F", "/D2", "/T30", "/C"}},
      {-7, 0, -1, {"/F", "/D-7", "/T0", "/C"}},
      {2147483647, -2147483647 - 1, 0, {"/D2147483647", "/T-2147483648", "/C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("d " + std::to_string(c.d) + " t " + std::to_string(c.t) + " force " +
                 std::to_string(c.force));
    EXPECT_EQ(hs_->RestartController(c.d, c.t, c.force, 0), TD_S_OK);
    EXPECT_EQ(Arguments(), c.words);
  }
  EXPECT_EQ(controller_->callCount, 0) << "needs no initialisation";
}

TEST_F(RestartController, FailsWhenTheProgramIsMissing) {
  std::error_code error;
  fs::remove_all(dotnet_, error);
  EXPECT_EQ(hs_->RestartController(1, 5, 0, 0), TD_E_FAIL);
}

#ifndef _WIN32
// No shell sees the command: a directory whose name a shell would split or
// read as a second command still starts exactly the program.
TEST_F(RestartController, StartsTheProgramWithoutAShell) {
  ASSERT_NO_FATAL_FAILURE(PlaceStandIn("sh ared;touch x$(id)"));
  EXPECT_EQ(hs_->RestartController(3, 4, 0, 0), TD_S_OK);
  EXPECT_EQ(Arguments(), (Words{"/D3", "/T4", "/C"}));
}
#endif

TEST_F(RestartController, RemotelyTheHostRestartsUnlessLocalOnly) {
  ASSERT_NO_FATAL_FAILURE(GoRemote());
  EXPECT_EQ(hs_->RestartController(2, 30, 1, 0), TD_S_OK);
  EXPECT_EQ(HostOk("host-restarts"), "ok count=1 d=2 t=30 force=1");
  EXPECT_FALSE(AwaitFile(Recorded(), 300)) << "nothing started here";

  ClearLog(kHost1);
  EXPECT_EQ(hs_->RestartController(1, 5, 0, 1), TD_S_OK);
  EXPECT_EQ(Arguments(), (Words{"/D1", "/T5", "/C"}));
  EXPECT_TRUE(Codes(kHost1).empty());
}

TEST_F(RestartController, TheTwinRefusesTheLocalStart) {
  TDLINK h = Open(kHost2);
  EXPECT_EQ(hs_->Api1345(h, 7, 8, 0, 0), TD_S_OK);
  EXPECT_EQ(HostOk("@127.0.0.2 host-restarts"), "ok count=1 d=7 t=8 force=0");
  EXPECT_EQ(hs_->Api1345(h, 7, 8, 0, 1), TD_E_FAIL);
  EXPECT_EQ(HostOk("@127.0.0.2 host-restarts"), "ok count=1 d=7 t=8 force=0");
  EXPECT_FALSE(AwaitFile(Recorded(), 300)) << "nothing started here";
  EXPECT_EQ(hs_->Api1345(nullptr, 7, 8, 0, 0), TD_E_FAIL);
  // The handle is still usable afterwards.
  EXPECT_EQ(api_->ValidateLink(h), TD_S_OK);
}

}  // namespace
}  // namespace td::test

// What the tests of remote mode, connection handles and sub-objects stand
// on: the library loaded afresh per test and bound by ordinal, the
// extension registered under "System", the recording controller for local
// mode, and the simulated hosts on 127.0.0.1 to 127.0.0.4 (in this process,
// or the native tdhost program for the Windows build) with their request logs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/core_fixture.h"
#include "tests/connection/hosts.h"

namespace td::test {

// The export at an ordinal, typed as the public header declares the name.
#define TD_BIND(name, ordinal) \
  std::remove_pointer_t<decltype(&::name)>* name = library.Ordinal<std::remove_pointer_t<decltype(&::name)>>(ordinal)

// The remote lifecycle and the handle functions of a loaded library.
struct RemoteApi : Tdapi {
  TD_BIND(InitRemote, 401);
  TD_BIND(GetRemoteInfo, 403);
  TD_BIND(UninitRemote, 404);
  TD_BIND(IsRemoteConnected, 405);
  TD_BIND(ProbeHost, 406);
  TD_BIND(SetRetryingCallback, 411);
  TD_BIND(SetRetriedCallback, 412);
  TD_BIND(SetConfirmRetryCallback, 432);
  TD_BIND(OpenLink, 1901);
  TD_BIND(CloseLink, 1902);
  TD_BIND(ValidateLink, 1903);
  TD_BIND(ReconnectLink, 1904);
  TD_BIND(DisconnectLink, 1905);
  TD_BIND(IsLinkConnected, 1906);
};

// Addresses in the test's network: the simulated hosts, a peer that never
// completes a connect, and one where nothing listens.
constexpr char kHost1[] = "127.0.0.1";
constexpr char kHost2[] = "127.0.0.2";
constexpr char kHost3[] = "127.0.0.3";
constexpr char kSilentHost[] = "127.0.0.5";
constexpr char kClosedHost[] = "127.0.0.9";

using Clock = std::chrono::steady_clock;
inline long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The command codes a host served since its log was last cleared, in order.
std::vector<int> Codes(const std::string& host);
void ClearLog(const std::string& host);
// The payload of the host's latest request of `code` (empty when none).
std::vector<uint8_t> LastRequest(const std::string& host, int code);
// The 32-bit value at `offset` of a payload (0 when it is shorter).
int32_t Word(const std::vector<uint8_t>& payload, size_t offset);
// Command connections the host accepted so far, and of them still open.
long Connections(const std::string& host);
long OpenConnections(const std::string& host);
// The value `read` gives once it equals `want`, or its last value after
// about two seconds: the host takes note of connections on threads of its own.
long Settled(long want, long (*read)(const std::string&), const std::string& host);

// Listens on kSilentHost:5566 with a full accept queue: a connect there
// neither completes nor fails until its time limit.
class SilentPeer {
 public:
  SilentPeer();
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

 private:
  uintptr_t listener_;
  uintptr_t queued_;
};

class RemoteTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterSystemDir(TD_USERDLL_SYSTEM_DIR);
    ResetHosts();
    for (const char* host : kHostAddresses) ClearLog(host);
    api_ = std::make_unique<RemoteApi>();
    ASSERT_TRUE(api_->library.loaded()) << TD_TDAPI_PATH;
    ASSERT_NE(api_->InitRemote, nullptr);
    ASSERT_NE(api_->IsLinkConnected, nullptr);
  }
  void TearDown() override {
    api_.reset();
    CoreTest::TearDown();
  }

  // InitRemote to `host`, which must succeed.
  void GoRemote(const char* host = kHost1, int32_t timeoutMs = 2000) {
    ASSERT_EQ(api_->InitRemote(Text(host).c_str(), timeoutMs), TD_S_OK) << host;
  }
  // A handle connected to `host`, which must succeed.
  TDLINK Open(const char* host, int32_t timeoutMs = 2000) {
    TDLINK h = nullptr;
    EXPECT_EQ(api_->OpenLink(Text(host).c_str(), &h, timeoutMs), TD_S_OK) << host;
    EXPECT_NE(h, nullptr);
    return h;
  }
  void* Resolve(int ordinal) const { return api_->library.ByOrdinal(ordinal); }
  template <class Fn>
  Fn* Export(int ordinal) const {
    return api_->library.Ordinal<Fn>(ordinal);
  }

  std::unique_ptr<RemoteApi> api_;
};

}  // namespace td::test

// What the tests of remote mode, connection handles and sub-objects stand
// on: the library loaded afresh per test and bound by ordinal, the
// extension registered under "System", the recording controller for local
// mode, and the simulated hosts on 127.0.0.1 to 127.0.0.4 (in this process,
// or the native tdhost program for the Windows build) with their request logs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "support/clock.h"
#include "tests/connection/hosts.h"
#include "transport/support.h"

namespace td::test {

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
// completes a connect (SilentPeer's), and one where nothing listens.
constexpr char kHost1[] = "127.0.0.1";
constexpr char kHost2[] = "127.0.0.2";
constexpr char kHost3[] = "127.0.0.3";
constexpr char kSilentHost[] = "127.0.0.5";
constexpr char kClosedHost[] = "127.0.0.9";

// The command codes a host served since its log was last cleared, in order.
std::vector<int> Codes(const std::string& host);
void ClearLog(const std::string& host);
// The payload of the host's latest request of `code` (empty when none).
std::vector<uint8_t> LastRequest(const std::string& host, int code);
// Command connections the host accepted so far, and of them still open.
long Connections(const std::string& host);
long OpenConnections(const std::string& host);
// The value `read` gives once it equals `want`, or its last value after
// about two seconds: the host takes note of connections on threads of its own.
long Settled(long want, long (*read)(const std::string&), const std::string& host);

// Handle twins the tests call on a handle of their own.
using ReadItemTwin = TDRESULT TDAPI_CALL(TDLINK, int32_t, int32_t*);  // 1010: command 4
using RegisterTwin = TDRESULT TDAPI_CALL(TDLINK, intptr_t, intptr_t,
                                         int32_t*);  // 1039: an alarm receiver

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
  // The item's value through handle `h` (twin 1010).
  TDRESULT ReadItem(TDLINK h, int32_t item, int32_t* value) const {
    return Export<ReadItemTwin>(1010)(h, item, value);
  }
  void* Resolve(int ordinal) const { return api_->library.ByOrdinal(ordinal); }
  template <class Fn>
  Fn* Export(int ordinal) const {
    return api_->library.Ordinal<Fn>(ordinal);
  }

  std::unique_ptr<RemoteApi> api_;
};

}  // namespace td::test

// What the tests on the test LAN stand on: the library loaded afresh per
// test and bound by ordinal, the recording controller for local mode, the
// extension under the registered "System" directory, a "Shared" directory
// of the test's own for the settings file, and the hosts' responders reset.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/core_fixture.h"
#include "lan.h"

namespace td::test {

#define TD_LAN_BIND(name, ordinal) \
  std::remove_pointer_t<decltype(&::name)>* name = library.Ordinal<std::remove_pointer_t<decltype(&::name)>>(ordinal)

struct SettingsApi : Tdapi {
  TD_LAN_BIND(InitFromSettings, 217);
  TD_LAN_BIND(SearchHostSerial, 356);
  TD_LAN_BIND(InitFromSettingsEx, 357);
  TD_LAN_BIND(InitRemote, 401);
  TD_LAN_BIND(GetRemoteInfo, 403);
  TD_LAN_BIND(IsRemoteConnected, 405);
  TD_LAN_BIND(Api75, 75);
  TD_LAN_BIND(Api76, 76);
};

using Clock = std::chrono::steady_clock;
inline long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class LanTest : public CoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<SettingsApi> LoadSettingsApi();
  // Writes the settings file at its first place (the lines as given).
  void WriteSettings(const std::string& text);
  void RemoveSettings();
  // A control line to host `index` that must be answered "ok".
  void Host(size_t index, const std::string& line);
  std::string HostState(size_t index);
  // The command codes host `index` received since its log was cleared.
  std::vector<int> HostCodes(size_t index);
  // The 32-bit word at `offset` of the latest request of command `code` that
  // host `index` received; 0 when there is none.
  int32_t HostRequestWord(size_t index, int code, size_t offset);
  // Whether the library is Remote, and the host it is connected to.
  static bool IsRemote(SettingsApi& api);
  static std::string RemoteHost(SettingsApi& api);

  std::filesystem::path shared_;
};

}  // namespace td::test

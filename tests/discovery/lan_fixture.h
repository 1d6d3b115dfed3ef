// What the tests on the test LAN stand on: the library loaded afresh per
// test and bound by ordinal, the recording controller for local mode, the
// extension under the registered "System" directory, a "Shared" directory
// of the test's own for the settings file, and the hosts' responders reset.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "lan.h"
#include "support/clock.h"
#include "support/temp_dir.h"

namespace td::test {

struct SettingsApi : Tdapi {
  TD_BIND(InitFromSettings, 217);
  TD_BIND(SearchHostSerial, 356);
  TD_BIND(InitFromSettingsEx, 357);
  TD_BIND(InitRemote, 401);
  TD_BIND(GetRemoteInfo, 403);
  TD_BIND(IsRemoteConnected, 405);
  TD_BIND(Api75, 75);
  TD_BIND(Api76, 76);
};

class LanTest : public CoreTest {
 protected:
  void SetUp() override;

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

  // The "Shared" directory, the test's own.
  TempDir shared_;
};

}  // namespace td::test

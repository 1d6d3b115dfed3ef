/*
 * Prepares a test's local side and its simulated hosts, and wraps the control lines and library
 * calls the tests share. SetUp fills the registry and the Shared directory, then resets the hosts,
 * so behaviour set by an earlier test does not carry over. Host insists on an "ok" answer, while
 * the reading helpers hand back what the control line returned.
 */
#include "lan_fixture.h"

#include <fstream>

namespace td::test {

namespace fs = std::filesystem;

void LanTest::SetUp() {
  CoreTest::SetUp();
  // A fatal failure in SetUp keeps the test body from running, so tests may index the first two
  // hosts unchecked.
  ASSERT_GE(LanHosts().size(), 2u) << "run on the test LAN (tests/discovery/test-lan)";
  RegisterSystemDir(TD_USERDLL_SYSTEM_DIR);
  fs::create_directories(shared_ / "TDRes" / "Common");
  registry_.SetString(kDirsKey, "Shared", NativePath(shared_.path().string()));
  for (size_t i = 0; i < LanHosts().size(); ++i) Host(i, "discovery reset");
}

std::unique_ptr<SettingsApi> LanTest::LoadSettingsApi() {
  auto api = std::make_unique<SettingsApi>();
  EXPECT_TRUE(api->library.loaded()) << TD_TDAPI_PATH;
  EXPECT_NE(api->InitFromSettings, nullptr);
  EXPECT_NE(api->SearchHostSerial, nullptr);
  EXPECT_NE(api->InitFromSettingsEx, nullptr);
  return api;
}

void LanTest::WriteSettings(const std::string& text) {
  std::ofstream(shared_ / "TDRes" / "Common" / "VarizeSettings.xml", std::ios::binary) << text;
}

void LanTest::RemoveSettings() { fs::remove(shared_ / "TDRes" / "Common" / "VarizeSettings.xml"); }

void LanTest::Host(size_t index, const std::string& line) {
  const std::string answer = LanControl(index, line);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(answer.rfind("ok", 0), 0u) << "host " << index << ": " << line << " -> " << answer;
}

std::string LanTest::HostState(size_t index) { return LanControl(index, "discovery"); }

std::vector<int> LanTest::HostCodes(size_t index) { return LogCodes(LanControl(index, "log get")); }

int32_t LanTest::HostRequestWord(size_t index, int code, size_t offset) {
  return Word(LastPayload(LanControl(index, "last " + std::to_string(code))), offset);
}

bool LanTest::IsRemote(SettingsApi& api) {
  int32_t remote = -1;
  TDCHAR buffer[32] = {};
  int32_t length = 0;
  EXPECT_EQ(api.GetRemoteInfo(&remote, buffer, 32, &length), TD_S_OK);
  return remote == 1;
}

std::string LanTest::RemoteHost(SettingsApi& api) {
  int32_t remote = -1;
  TDCHAR buffer[32] = {};
  int32_t length = 0;
  // Offers 31 of 32 zeroed characters, so the text stays terminated even when all are filled.
  api.GetRemoteInfo(&remote, buffer, 31, &length);
  return Ascii(buffer);
}

}  // namespace td::test

#include "lan_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace td::test {

namespace fs = std::filesystem;

namespace {

// This run's mark in the temporary directory's names: other runs of these
// tests (other build trees, other presets) may work there at the same time.
const std::string kRunMark = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());

}  // namespace

void LanTest::SetUp() {
  CoreTest::SetUp();
  ASSERT_GE(LanHosts().size(), 2u) << "run on the test LAN (tests/discovery/test-lan)";
  RegisterSystemDir(TD_USERDLL_SYSTEM_DIR);
  shared_ = fs::temp_directory_path() /
            ("td-lan-" + kRunMark + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(shared_);
  fs::create_directories(shared_ / "TDRes" / "Common");
  registry_.SetString(kDirsKey, "Shared", NativePath(shared_.string()));
  for (size_t i = 0; i < LanHosts().size(); ++i) Host(i, "discovery reset");
}

void LanTest::TearDown() {
  std::error_code ignored;
  fs::remove_all(shared_, ignored);
  CoreTest::TearDown();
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
  ASSERT_EQ(answer.rfind("ok", 0), 0u) << "host " << index << ": " << line << " -> " << answer;
}

std::string LanTest::HostState(size_t index) { return LanControl(index, "discovery"); }

std::vector<int> LanTest::HostCodes(size_t index) {
  // "ok CODE:SEQUENCE:LENGTH:CONNECTION ..."
  std::istringstream in(LanControl(index, "log get").substr(2));
  std::vector<int> out;
  for (std::string entry; in >> entry;) out.push_back(std::atoi(entry.c_str()));
  return out;
}

int32_t LanTest::HostRequestWord(size_t index, int code, size_t offset) {
  // "ok HEX": the payload's bytes, two hex digits each; the word is little-endian.
  const std::string answer = LanControl(index, "last " + std::to_string(code));
  if (answer.rfind("ok ", 0) != 0 || answer.size() < 3 + 2 * (offset + 4)) return 0;
  uint32_t word = 0;
  for (size_t i = 4; i-- > 0;)
    word = word << 8 | static_cast<uint32_t>(std::stoul(answer.substr(3 + 2 * (offset + i), 2), nullptr, 16));
  return static_cast<int32_t>(word);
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
  api.GetRemoteInfo(&remote, buffer, 31, &length);
  return Ascii(buffer);
}

}  // namespace td::test

#include "lan.h"

#include <cstdlib>
#include <sstream>

#include "support/host_control.h"

namespace td::test {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::vector<std::string> LanHosts() {
  std::vector<std::string> out;
  std::istringstream in(Env("TD_LAN_HOSTS"));
  for (std::string a; in >> a;) out.push_back(a);
  return out;
}

std::string LanSelf() { return Env("TD_LAN_SELF"); }

std::string LanControl(size_t index, const std::string& line) {
  // A fresh connection per line, bounded in time: a host that hangs fails the
  // test instead of stopping it.
  constexpr int kControlTimeoutMs = 5000;
  const std::vector<std::string> hosts = LanHosts();
  if (index >= hosts.size()) return "";
  ControlConnection connection(hosts[index],
                               static_cast<uint16_t>(std::atoi(Env("TD_LAN_CONTROL_PORT").c_str())),
                               kControlTimeoutMs);
  std::string answer;
  connection.Exchange(line, &answer);
  return answer;
}

}  // namespace td::test

#include "lan.h"

#include <cstdlib>
#include <sstream>

#include "platform/socket.h"

namespace td::test {

namespace p = platform;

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
  const std::vector<std::string> hosts = LanHosts();
  uint32_t address = 0;
  if (index >= hosts.size() || !p::ParseIPv4(hosts[index].c_str(), &address)) return "";
  static const int started = p::SocketStartup();
  (void)started;
  p::SocketHandle s = p::CreateStreamSocket();
  if (s == p::kInvalidSocket) return "";
  std::string answer;
  p::SetSocketTimeouts(s, 5000);
  if (p::Connect(s, address, static_cast<uint16_t>(std::atoi(Env("TD_LAN_CONTROL_PORT").c_str()))) == 0) {
    const std::string out = line + "\n";
    if (p::Send(s, out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size())) {
      char c;
      while (p::Receive(s, &c, 1) == 1 && c != '\n') answer += c;
    }
  }
  p::CloseSocket(s);
  return answer;
}

std::string LanWord(const std::string& state, const std::string& name) {
  const std::string key = " " + name + "=";
  const size_t at = (" " + state).find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() - 1;
  const size_t end = state.find(' ', from);
  return state.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

long LanField(const std::string& state, const std::string& name) {
  const std::string w = LanWord(state, name);
  if (w.empty() || w.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atol(w.c_str());
}

}  // namespace td::test

#include "remote_fixture.h"

#include <cstdlib>
#include <sstream>

#include "platform/socket.h"
#include "platform/thread.h"
#include "tools/tdhost/hex.h"

namespace td::test {

namespace p = platform;

std::vector<int> Codes(const std::string& host) {
  std::string answer = HostOk("@" + host + " log get");
  std::istringstream in(answer.substr(2));
  std::vector<int> out;
  for (std::string entry; in >> entry;) out.push_back(std::atoi(entry.c_str()));
  return out;
}

void ClearLog(const std::string& host) { HostOk("@" + host + " log clear"); }

std::vector<uint8_t> LastRequest(const std::string& host, int code) {
  std::string answer = HostControl("@" + host + " last " + std::to_string(code));
  std::vector<uint8_t> bytes;
  if (answer.rfind("ok ", 0) == 0) tdhost::FromHex(answer.substr(3), &bytes);
  return bytes;
}

int32_t Word(const std::vector<uint8_t>& payload, size_t offset) {
  if (payload.size() < offset + 4) return 0;
  return static_cast<int32_t>(payload[offset] | payload[offset + 1] << 8 | payload[offset + 2] << 16 |
                              static_cast<uint32_t>(payload[offset + 3]) << 24);
}

long Connections(const std::string& host) { return Field(HostOk("@" + host + " stats"), "connections"); }
long OpenConnections(const std::string& host) { return Field(HostOk("@" + host + " stats"), "open"); }

long Settled(long want, long (*read)(const std::string&), const std::string& host) {
  long got = read(host);
  for (int i = 0; i < 200 && got != want; ++i) {
    p::SleepMs(10);
    got = read(host);
  }
  return got;
}

SilentPeer::SilentPeer() {
  p::SocketStartup();
  uint32_t address = 0;
  p::ParseIPv4(kSilentHost, &address);
  p::SocketHandle listener = p::CreateStreamSocket();
  p::SetReuseAddress(listener, true);
  EXPECT_EQ(p::Bind(listener, address, 5566), 0);
  // A backlog of 0 holds one connection that nobody accepts; the connect
  // attempts behind it are never answered.
  EXPECT_EQ(p::Listen(listener, 0), 0);
  p::SocketHandle queued = p::CreateStreamSocket();
  EXPECT_EQ(p::Connect(queued, address, 5566), 0);
  listener_ = static_cast<uintptr_t>(listener);
  queued_ = static_cast<uintptr_t>(queued);
}

SilentPeer::~SilentPeer() {
  p::CloseSocket(static_cast<p::SocketHandle>(queued_));
  p::CloseSocket(static_cast<p::SocketHandle>(listener_));
}

}  // namespace td::test

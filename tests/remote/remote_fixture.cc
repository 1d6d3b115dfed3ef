#include "remote_fixture.h"

#include "platform/thread.h"

namespace td::test {

namespace p = platform;

std::vector<int> Codes(const std::string& host) {
  return LogCodes(HostOk("@" + host + " log get"));
}

void ClearLog(const std::string& host) { HostOk("@" + host + " log clear"); }

std::vector<uint8_t> LastRequest(const std::string& host, int code) {
  return LastPayload(HostControl("@" + host + " last " + std::to_string(code)));
}

long Connections(const std::string& host) {
  return Field(HostOk("@" + host + " stats"), "connections");
}
long OpenConnections(const std::string& host) {
  return Field(HostOk("@" + host + " stats"), "open");
}

// The first read comes before any sleep, so a value already reached costs no wait; otherwise up to
// 200 sleeps of 10 ms follow.
long Settled(long want, long (*read)(const std::string&), const std::string& host) {
  long got = read(host);
  for (int i = 0; i < 200 && got != want; ++i) {
    p::SleepMs(10);
    got = read(host);
  }
  return got;
}

}  // namespace td::test

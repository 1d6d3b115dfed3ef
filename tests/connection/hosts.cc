/*
 * Control lines reach the hosts through one set built on first use: an in-process group, or a
 * remote connection when the environment variable is set. One mutex covers both routes, so each
 * line gets its answer before another thread's line starts. ResetHosts uses the same path for each
 * address, and NewLink makes links whose failed calls end at the first retry notification.
 */
#include "tests/connection/hosts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "tools/tdhost/group.h"

namespace td::test {

const char* const kHostAddresses[4] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};

namespace {

std::atomic<int> aborts{0};

// A control connection to a tdhost program.
class RemoteControl {
 public:
  explicit RemoteControl(const std::string& endpoint) : connection_(endpoint) {}
  std::string Run(const std::string& line) {
    if (!connection_.connected()) return "error no control connection";
    std::string answer;
    if (!connection_.Exchange(line, &answer)) return "error control connection lost";
    return answer;
  }

 private:
  ControlConnection connection_;
};

// Exactly one of remote and local is set, and HostControl picks its route by testing remote.
struct Hosts {
  std::mutex lock;
  std::unique_ptr<RemoteControl> remote;
  std::unique_ptr<tdhost::CHostGroup> local;
};

// The object is never deleted, so it stays usable until the process ends. The static initialiser
// runs once, even when several threads call first.
Hosts& TheHosts() {
  static Hosts* hosts = [] {
    auto* h = new Hosts;
    if (const char* endpoint = std::getenv("TD_HOST_CONTROL")) {
      h->remote = std::make_unique<RemoteControl>(endpoint);
    } else {
      h->local = std::make_unique<tdhost::CHostGroup>();
      for (const char* address : kHostAddresses) {
        tdhost::HostOptions o;
        o.address = address;
        Status s = h->local->Add(o);
        if (s != 0) ADD_FAILURE() << "host on " << address << ": status " << s;
      }
    }
    return h;
  }();
  return *hosts;
}

}  // namespace

std::string HostControl(const std::string& line) {
  Hosts& h = TheHosts();
  std::lock_guard<std::mutex> guard(h.lock);
  return h.remote ? h.remote->Run(line) : h.local->Control(line);
}

std::string HostOk(const std::string& line) {
  std::string answer = HostControl(line);
  // rfind with position 0 can match only at the start, so "ok" further on does not count.
  EXPECT_EQ(answer.rfind("ok", 0), 0u) << line << " -> " << answer;
  return answer;
}

void ResetHosts() {
  for (const char* address : kHostAddresses) {
    HostOk(std::string("@") + address + " reset");
    HostOk(std::string("@") + address + " alarm-close");
  }
}

void AbortAtOnce(CTCPFunctionClient*, uint32_t, const tdchar*, int32_t* abortFlag) {
  ++aborts;
  *abortFlag = 1;
}

int AbortCount() { return aborts.load(); }

std::unique_ptr<CTCPClientLink> NewLink(const char* host, int timeoutMs) {
  auto link = std::make_unique<CTCPClientLink>();
  link->SetTimeout(timeoutMs);
  link->ArmHooks();
  link->SetRetryingHook(&AbortAtOnce);
  // A failed connect is recorded but does not stop the test, and the link is returned anyway.
  EXPECT_EQ(link->Connect(host), kS_OK) << host;
  return link;
}

}  // namespace td::test

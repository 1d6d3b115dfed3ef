#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "tdapi/tdapi.h"
#include "tools/tdctl/extension.h"
#include "tools/tdctl/inbox.h"
#include "tools/tdctl/report.h"
#include "tools/tdctl/session.h"
#include "tools/tdctl/subcommands.h"
#include "tools/tdctl/words.h"
#include "tools/tdhost/group.h"

namespace tdctl {

namespace {

// The two simulated hosts: the library's own connection goes to the first,
// the handle to the second, so that each can be told apart by what it holds.
constexpr char kFirstHost[] = "127.0.0.1";
// Both hosts serve the same port, so the address alone keeps them apart.
constexpr char kSecondHost[] = "127.0.0.2";
// How long an alarm may take to reach its receiver once the host has sent it.
constexpr std::chrono::milliseconds kAlarmWait{3000};

// The outcome of one step. Run takes the last entry as the failed step, so a step that returns
// false must have recorded its failure last.
struct Step {
  std::string name;
  bool ok;
  std::string detail;
};

// Owns the hosts, the session, the handle and the inboxes that the steps share. It is meant for
// one Run, as the steps assume fresh hosts and empty inboxes.
class CDemo {
 public:
  explicit CDemo(const Options& o) : o_(o) {}
  // Finish has to run before the members are destroyed: by declaration order the inboxes would go
  // before the session, while a receiver might still be registered with their data.
  ~CDemo() { Finish(); }

  int Run();

 private:
  bool Record(const std::string& name, bool ok, const std::string& detail);
  bool StartHosts();
  bool ProbeFirst();
  bool InitialiseRemote();
  bool WriteAndReadBack();
  bool AlarmThroughReceiver();
  bool OpenHandle();
  bool UseHandle();
  bool HandleAlarmKeptApart();
  bool CloseEverything();
  void Finish();

  // An alarm from `host` through its control line; "" or the reason it failed.
  std::string Inject(const char* host, int wparam, int lparam);

  // Held by reference, so the options must outlive the demo.
  const Options& o_;
  tdhost::CHostGroup hosts_;
  CRemoteSession session_;
  void* handle_ = nullptr;
  std::vector<Step> steps_;
  CAlarmInbox globalInbox_;
  CAlarmInbox handleInbox_;
  int32_t globalReceiver_ = 0;
  int32_t handleReceiver_ = 0;
};

// Returns `ok` unchanged so that a step can record and return in one statement. In JSON mode
// nothing is printed here; Run prints all the steps together at the end.
bool CDemo::Record(const std::string& name, bool ok, const std::string& detail) {
  steps_.push_back({name, ok, detail});
  if (!o_.json) PrintLine((ok ? "" : "FAILED ") + name + ": " + detail);
  return ok;
}

std::string CDemo::Inject(const char* host, int wparam, int lparam) {
  const std::string answer = hosts_.Control(std::string("@") + host + " alarm 1 " +
                                            std::to_string(wparam) + " " + std::to_string(lparam));
  if (answer.rfind("ok", 0) == 0) return "";
  return "the host could not deliver the alarm (" + answer + ")";
}

bool CDemo::StartHosts() {
  if (td::platform::SocketStartup() != 0)
    return Record("hosts", false, "sockets could not be started");
  for (const char* address : {kFirstHost, kSecondHost}) {
    tdhost::HostOptions options;
    options.address = address;
    if (const td::Status s = hosts_.Add(options))
      return Record("hosts", false,
                    std::string("cannot serve on ") + address + ":" + std::to_string(kHostPort) +
                        " (" + StatusWords(s) + ")");
  }
  return Record("hosts", true,
                std::string("simulated controller hosts on ") + kFirstHost + " and " + kSecondHost +
                    ", port " + std::to_string(kHostPort));
}

bool CDemo::ProbeFirst() {
  const ProbeAnswer answer = Probe(kFirstHost, o_.timeoutMs);
  if (answer.result != TD_S_OK)
    return Record("probe", false, NoHostTrouble(kFirstHost, o_.timeoutMs, answer.status).reason);
  return Record("probe", true,
                std::string(kFirstHost) + " answers as a controller host (ProbeHost)");
}

bool CDemo::InitialiseRemote() {
  // The demo needs no installation: the reference extension of the build
  // serves when the machine has none (where it has one, it is not loaded).
  Trouble trouble;
  if (!session_.Open(kFirstHost, o_.timeoutMs, &trouble))
    return Record("InitRemote", false, trouble.reason);
  const bool connected = IsRemoteConnected() == 1;
  return Record(
      "InitRemote", connected,
      std::string("remote mode on ") + kFirstHost +
          (connected ? ", connected (IsRemoteConnected)" : ", but IsRemoteConnected says 0"));
}

bool CDemo::WriteAndReadBack() {
  struct Value {
    int32_t item;
    int32_t value;
  };
  std::string detail;
  for (const Value& v : {Value{3, 1234}, Value{7, -5}}) {
    const int32_t written = Api9(v.item, v.value);
    int32_t read = 0;
    const int32_t got = Api10(v.item, &read);
    if (written != TD_S_OK || got != TD_S_OK || read != v.value)
      return Record("values", false,
                    "item " + std::to_string(v.item) + ": Api9 " + ResultWords(written) +
                        ", Api10 " + ResultWords(got) + " with " + std::to_string(read) +
                        " instead of " + std::to_string(v.value));
    detail += (detail.empty() ? "" : ", ") + std::string("item ") + std::to_string(v.item) + " = " +
              std::to_string(read);
  }
  const std::string text = "Hello, controller";
  const tdtext wide = WideHost(text);
  TDCHAR buffer[64] = {};
  const int32_t put = Api44(wide.c_str());
  const int32_t got = Api45(buffer, 64);
  const std::string back = TerminatedToUtf8(buffer, 64);
  if (put != TD_S_OK || got != TD_S_OK || back != text)
    return Record("values", false,
                  "text: Api44 " + ResultWords(put) + ", Api45 " + ResultWords(got) + " with \"" +
                      back + "\"");
  return Record(
      "values", true,
      "written and read back: " + detail + " (Api9/Api10), \"" + back + "\" (Api44/Api45)");
}

bool CDemo::AlarmThroughReceiver() {
  const int32_t r = Api39(reinterpret_cast<intptr_t>(&CAlarmInbox::Receive), globalInbox_.data(),
                          &globalReceiver_);
  if (r != TD_S_OK) return Record("alarm", false, "Api39 returned " + ResultWords(r));
  const std::string failed = Inject(kFirstHost, 5, 7);
  if (!failed.empty()) return Record("alarm", false, failed);
  Alarm alarm;
  if (!globalInbox_.Next(kAlarmWait, &alarm))
    return Record("alarm", false, "the receiver was not called");
  if (alarm.wparam != 5 || alarm.lparam != 7)
    return Record("alarm", false,
                  "the receiver got " + std::to_string(alarm.wparam) + ", " +
                      std::to_string(alarm.lparam) + " instead of 5, 7");
  return Record("alarm", true,
                std::string("alarm 5, 7 from ") + kFirstHost + " reached receiver " +
                    std::to_string(globalReceiver_) + " (Api39) at " + TimeText(alarm.time));
}

bool CDemo::OpenHandle() {
  const tdtext wide = WideHost(kSecondHost);
  const int32_t r = OpenLink(wide.c_str(), &handle_, o_.timeoutMs);
  if (r != TD_S_OK || !handle_) {
    // Cleared even if the failed call left something in it, so that Finish does not close a handle
    // that was never properly opened.
    handle_ = nullptr;
    return Record("OpenLink", false, std::string(kSecondHost) + ": " + ResultWords(r));
  }
  // Stays 0 if the query fails, and the step needs both a good result and exactly 1.
  int32_t connected = 0;
  const int32_t c = IsLinkConnected(handle_, &connected);
  return Record("OpenLink", c == TD_S_OK && connected == 1,
                std::string("a second connection through a handle to ") + kSecondHost +
                    (connected ? ", connected (IsLinkConnected)" : ", but not connected"));
}

bool CDemo::UseHandle() {
  const int32_t written = Api1009(handle_, 3, 99);
  int32_t onHandle = 0, onFirst = 0;
  const int32_t got = Api1010(handle_, 3, &onHandle);
  const int32_t first = Api10(3, &onFirst);
  const bool ok =
      written == TD_S_OK && got == TD_S_OK && first == TD_S_OK && onHandle == 99 && onFirst == 1234;
  return Record("twins", ok,
                "item 3 = " + std::to_string(onHandle) + " on " + kSecondHost +
                    " (Api1009/Api1010), still " + std::to_string(onFirst) + " on " + kFirstHost +
                    " (Api10)");
}

bool CDemo::HandleAlarmKeptApart() {
  const int32_t r = Api1039(handle_, reinterpret_cast<intptr_t>(&CAlarmInbox::Receive),
                            handleInbox_.data(), &handleReceiver_);
  if (r != TD_S_OK) return Record("handle alarm", false, "Api1039 returned " + ResultWords(r));
  const std::string failed = Inject(kSecondHost, 8, 9);
  if (!failed.empty()) return Record("handle alarm", false, failed);
  Alarm alarm;
  if (!handleInbox_.Next(kAlarmWait, &alarm))
    return Record("handle alarm", false, "the handle's receiver was not called");
  Alarm stray;
  if (globalInbox_.Next(std::chrono::milliseconds(0), &stray))
    return Record(
        "handle alarm", false,
        "the alarm of " + std::string(kSecondHost) + " also reached the receiver of " + kFirstHost);
  return Record("handle alarm", alarm.wparam == 8 && alarm.lparam == 9,
                "alarm " + std::to_string(alarm.wparam) + ", " + std::to_string(alarm.lparam) +
                    " from " + kSecondHost + " reached the handle's receiver only (Api1039)");
}

bool CDemo::CloseEverything() {
  const int32_t removed = Api40(globalReceiver_);
  const int32_t removedOnHandle = Api1040(handle_, handleReceiver_);
  const int32_t closed = CloseLink(handle_);
  const int32_t again = CloseLink(handle_);
  handle_ = nullptr;
  const int32_t uninit = session_.Close();
  const bool ok = removed == TD_S_OK && removedOnHandle == TD_S_OK && closed == TD_S_OK &&
                  again != TD_S_OK && uninit == 1;
  return Record("close", ok,
                "receivers removed (Api40/Api1040), CloseLink " + ResultWords(closed) +
                    " (again: " + ResultWords(again) + "), UninitRemote " + std::to_string(uninit) +
                    " (connection closed)");
}

// Runs at the end of Run and again from the destructor, so every action here must bear repeating;
// the handle is cleared for that reason. Connections are closed before the hosts that serve them
// stop, so that closing still has a peer.
void CDemo::Finish() {
  if (handle_) CloseLink(handle_);
  handle_ = nullptr;
  session_.Close();
  hosts_.Stop();
}

int CDemo::Run() {
  const std::function<bool()> steps[] = {
      [this] { return StartHosts(); },
      [this] { return ProbeFirst(); },
      [this] { return InitialiseRemote(); },
      [this] { return WriteAndReadBack(); },
      [this] { return AlarmThroughReceiver(); },
      [this] { return OpenHandle(); },
      [this] { return UseHandle(); },
      [this] { return HandleAlarmKeptApart(); },
      [this] { return CloseEverything(); },
  };
  bool ok = true;
  for (const auto& step : steps)
    if (!(ok = step())) break;
  Finish();
  if (o_.json) {
    std::vector<std::string> items;
    for (const Step& s : steps_)
      items.push_back(
          CJsonObject().Text("step", s.name).Flag("ok", s.ok).Text("detail", s.detail).str());
    CJsonObject object = JsonOutcome(o_, ok, ok ? TD_S_OK : TD_E_FAIL);
    if (!ok) object.Text("error", steps_.back().name + " failed: " + steps_.back().detail);
    PrintJson(object.Raw("steps", JsonArray(items)));
  } else if (ok) {
    PrintLine("demo: every step did what it should");
  }
  if (ok) return kExitOk;
  PrintReason("demo: " + steps_.back().name + " failed: " + steps_.back().detail);
  return kExitFailed;
}

}  // namespace

int RunDemo(const Options& o) {
  if (!o.operands.empty())
    return Refuse(o, kExitUsage, "demo takes no arguments (see tdctl help demo)");
  CDemo demo(o);
  return demo.Run();
}

}  // namespace tdctl

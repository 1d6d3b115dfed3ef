#include "tools/tdhost/discovery.h"

#include <cstring>

#include "platform/thread.h"
#include "tools/common/numbers.h"
#include "tools/tdhost/control_lines.h"
#include "tools/tdhost/reap.h"
#include "transport/endpoint.h"

namespace tdhost {

namespace p = td::platform;

namespace {

// The largest datagram read: the search sends at most 128 bytes.
constexpr int kDatagramCapacity = 256;
// The longest serial number text sent: the searcher reads at most 128 bytes.
constexpr size_t kMaxAnswerBytes = 128;
// Send and receive limit of an answer's connection.
constexpr int kAnswerTimeoutMs = 2000;

// "a.b.c.d:p" followed by a zero byte; false for anything else.
bool ParseDatagram(const char* data, int length, uint32_t* address, uint16_t* port) {
  if (length < 2 || data[length - 1] != '\0') return false;
  const std::string text(data, static_cast<size_t>(length - 1));
  if (text.find('\0') != std::string::npos) return false;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size() || text.size() - colon > 6)
    return false;
  unsigned long value = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned long>(text[i] - '0');
  }
  if (value == 0 || value > 65535) return false;
  if (!p::ParseIPv4(text.substr(0, colon).c_str(), address)) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// Returns whether the word was understood, while the setting itself goes to `out`. Hence "off"
// stores false and returns its negation, true; another word leaves `out` untouched.
bool OnOff(const std::string& word, bool* out) {
  if (word == "on") return *out = true, true;
  if (word == "off") return !(*out = false);
  return false;
}

}  // namespace

CDiscoveryResponder::CDiscoveryResponder(ResponderOptions options) : options_(std::move(options)) {
  // Reads the member, since the parameter has been moved from. options_ keeps its own copy of the
  // serial so that "discovery reset" can restore it.
  behaviour_.serial = options_.serial;
}

CDiscoveryResponder::~CDiscoveryResponder() { Stop(); }

td::Status CDiscoveryResponder::Start() {
  if (!p::ParseIPv4(options_.address.c_str(), &ownAddress_)) return TCP_BAD_ADDRESS;
  udp_ = p::CreateDatagramSocket();
  if (udp_ == p::kInvalidSocket) return TCP_NO_SOCKET;
  readable_ = p::CreateEvent(false, false);
  stop_ = p::CreateEvent(true, false);
  if (!readable_ || !stop_ || p::SetReuseAddress(udp_, true) != 0 ||
      p::Bind(udp_, 0, options_.port) != 0 || p::EventSelect(udp_, readable_, p::kFdRead) != 0) {
    const td::Status last = td::CTCPFunction::LastSocketStatus();
    const td::Status s = last ? last : static_cast<td::Status>(TCP_FAILED);
    Stop();
    return s;
  }
  loop_ = std::thread(&CDiscoveryResponder::Loop, this);
  return TCP_OK;
}

// Can be called again, or after a failed Start: each handle is tested before use and reset
// afterwards. The caller must not hold lock_, which the loop and the workers need in order to
// finish.
void CDiscoveryResponder::Stop() {
  if (stop_) p::SetEvent(stop_);
  // Once the loop has ended no new worker can appear, so the Reap that follows sees the complete
  // list.
  if (loop_.joinable()) loop_.join();
  Reap(true);
  if (udp_ != p::kInvalidSocket) p::CloseSocket(udp_);
  udp_ = p::kInvalidSocket;
  if (readable_) p::CloseEvent(readable_);
  if (stop_) p::CloseEvent(stop_);
  readable_ = stop_ = nullptr;
}

void CDiscoveryResponder::Loop() {
  const p::EventHandle events[] = {readable_, stop_};
  for (;;) {
    const int w = p::WaitForEvents(events, 2, p::kWaitInfinite);
    // Index 0 is readable_; the stop event or a failed wait ends the thread.
    if (w != 0) return;
    char data[kDatagramCapacity];
    // One signal can stand for several datagrams, so this reads until Receive reports that nothing
    // is left or fails.
    for (;;) {
      const int n = p::Receive(udp_, data, sizeof data);
      if (n < 0) break;
      Handle(data, n);
    }
    // Clears out finished workers after each batch, so the list does not grow for as long as the
    // responder runs.
    Reap(false);
  }
}

void CDiscoveryResponder::Handle(const char* data, int length) {
  uint32_t to = 0;
  uint16_t port = 0;
  std::lock_guard<std::mutex> hold(lock_);
  ++datagrams_;
  if (!ParseDatagram(data, length, &to, &port)) {
    ++malformed_;
    return;
  }
  // Drops the final zero byte. The text is recorded before the silent test, so a silent responder
  // still shows what it heard.
  last_.assign(data, static_cast<size_t>(length - 1));
  if (behaviour_.silent) return;
  // The workers get their own copy, so a later "discovery serial" does not alter answers already
  // under way.
  std::string text = behaviour_.serial;
  if (behaviour_.terminator) text.push_back('\0');
  const bool late = behaviour_.late > 0;
  // Spent once per datagram, not per connection: with late at 1 and twice on, both copies go out
  // late and the count drops to 0.
  if (late) --behaviour_.late;
  const int copies = behaviour_.twice ? 2 : 1;
  for (int i = 0; i < copies; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    // The thread keeps this pointer, so the Worker is held by unique_ptr and stays at one address
    // while the list changes around it.
    Worker* w = workers_.back().get();
    w->thread = std::thread([this, w, to, port, text, late] {
      Answer(to, port, text, late);
      w->done = true;
    });
  }
}

void CDiscoveryResponder::Answer(uint32_t to, uint16_t port, std::string text, bool late) {
  if (late) {
    const p::EventHandle stop = stop_;
    if (p::WaitForEvents(&stop, 1, options_.lateMs) == 0) return;
  }
  p::SocketHandle s = p::CreateStreamSocket();
  if (s == p::kInvalidSocket) return;
  bool ok = p::SetSocketTimeouts(s, kAnswerTimeoutMs) == 0 && p::Bind(s, ownAddress_, 0) == 0 &&
            p::Connect(s, to, port) == 0;
  if (ok)
    ok = p::Send(s, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
  p::ShutdownSocket(s, 1);
  p::CloseSocket(s);
  std::lock_guard<std::mutex> hold(lock_);
  ++(ok ? answers_ : refused_);
}

void CDiscoveryResponder::Reap(bool all) { ReapFinished(lock_, workers_, all); }

namespace {

// The responder's control lines.
constexpr ControlLine kDiscoveryLines[] = {
    {"discovery",
     "                  the responder's state: serial, mode, datagrams heard,\n"
     "                             answers sent, answers refused, the last datagram\n"},
    {"discovery answer|silent", "    answer each datagram / answer none\n"},
    {"discovery serial TEXT", "      answer with TEXT (up to 128 bytes)\n"},
    {"discovery terminator on|off", "  send a zero byte after the text (default off)\n"},
    {"discovery late N",
     "           answer the next N datagrams after the searcher's\n"
     "                             listener closed (1.5 s late)\n"},
    {"discovery twice on|off", "     answer each datagram on two connections\n"},
    {"discovery reset", "            the defaults again, counters at 0\n"},
};

}  // namespace

std::string CDiscoveryResponder::ControlHelp() { return ControlLinesHelp("", kDiscoveryLines); }

std::string CDiscoveryResponder::ControlSummary() { return ControlLinesSummary(kDiscoveryLines); }

// Needs at least the leading word in `w`, which is not checked again here. The lock is held
// throughout, so a state line shows counters and behaviour from one moment.
std::string CDiscoveryResponder::Control(const std::vector<std::string>& w) {
  std::lock_guard<std::mutex> hold(lock_);
  if (w.size() == 1) {
    return "ok serial=" + behaviour_.serial + " mode=" + (behaviour_.silent ? "silent" : "answer") +
           " datagrams=" + std::to_string(datagrams_) + " answers=" + std::to_string(answers_) +
           " refused=" + std::to_string(refused_) + " malformed=" + std::to_string(malformed_) +
           " last=" + (last_.empty() ? "-" : last_);
  }
  const std::string& cmd = w[1];
  if (w.size() == 2 && (cmd == "answer" || cmd == "silent")) {
    behaviour_.silent = cmd == "silent";
    return "ok";
  }
  if (w.size() == 2 && cmd == "reset") {
    // The fresh Behaviour has an empty serial, so the configured one is put back. Answers still
    // under way count towards the cleared counters when they finish.
    behaviour_ = Behaviour();
    behaviour_.serial = options_.serial;
    datagrams_ = answers_ = refused_ = malformed_ = 0;
    last_.clear();
    return "ok";
  }
  if (w.size() == 3 && cmd == "serial") {
    if (w[2].size() > kMaxAnswerBytes) return "error discovery serial: at most 128 bytes";
    behaviour_.serial = w[2];
    return "ok";
  }
  // A word other than on or off fails the condition and falls through to the general error at the
  // end.
  if (w.size() == 3 && cmd == "terminator" && OnOff(w[2], &behaviour_.terminator)) return "ok";
  if (w.size() == 3 && cmd == "twice" && OnOff(w[2], &behaviour_.twice)) return "ok";
  if (w.size() == 3 && cmd == "late") {
    uint64_t count = 0;
    if (!ParseUnsigned(w[2], 9999, &count)) return "error discovery late: a count from 0 to 9999";
    behaviour_.late = static_cast<int>(count);
    return "ok";
  }
  return "error discovery: unknown line (see help)";
}

}  // namespace tdhost

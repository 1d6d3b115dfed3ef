#include "tools/tdhost/random_faults.h"

#include <chrono>
#include <random>

namespace tdhost {

namespace {

// The one-time faults drawn from, as the control line spells them.
const char* const kOneTimeFaults[] = {
    "fault * silence once",    "fault * cut once",   "fault * crc once",
    "fault * wrong-code once", "fault * close once", "fault * interim 2 once",
    "fault * reset once",
};
// The step in which a waiting thread looks at the stop flag.
constexpr int kStopLookMs = 10;

}  // namespace

CRandomFaults::CRandomFaults(CHostGroup& group, std::vector<std::string> addresses,
                             RandomFaultOptions options)
    : group_(group),
      addresses_(std::move(addresses)),
      options_(options),
      thread_([this] { Run(); }) {}

CRandomFaults::~CRandomFaults() { Stop(); }

void CRandomFaults::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (const std::string& address : addresses_) Send(address, "clear");
}

std::string CRandomFaults::refused() {
  std::lock_guard<std::mutex> guard(refusedLock_);
  return refused_;
}

void CRandomFaults::Send(const std::string& address, const std::string& line) {
  const std::string answer = group_.Control("@" + address + " " + line);
  if (answer.rfind("ok", 0) == 0) return;
  std::lock_guard<std::mutex> guard(refusedLock_);
  if (refused_.empty()) refused_ = line + " -> " + answer;
}

void CRandomFaults::Run() {
  if (addresses_.empty()) return;
  std::mt19937 random(options_.seed);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Sleeps about `ms`, false when stopped meanwhile.
  auto pause = [this](int ms) {
    for (int waited = 0; waited < ms; waited += kStopLookMs) {
      if (stop_.load()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kStopLookMs));
    }
    return !stop_.load();
  };
  constexpr int kKinds = static_cast<int>(sizeof kOneTimeFaults / sizeof kOneTimeFaults[0]);
  // Of every `every` faults, one silent spell and one drop on average.
  const int every = options_.silentSpellEvery > 2 ? options_.silentSpellEvery : kKinds + 2;
  while (pause(pick(options_.minPauseMs, options_.maxPauseMs))) {
    const std::string& address =
        addresses_[static_cast<size_t>(pick(0, static_cast<int>(addresses_.size()) - 1))];
    ++injected_;
    const int draw = pick(0, every - 1);
    if (draw == 0 && options_.silentSpellEvery > 0) {
      // Silent with its connections open, then it answers again; the
      // requests it left unanswered stay unanswered.
      Send(address, "fault * silence");
      const bool goOn = pause(pick(options_.minSilentMs, options_.maxSilentMs));
      Send(address, "clear");
      if (!goOn) return;
    } else if (draw == 1) {
      Send(address, "drop");
    } else {
      Send(address, kOneTimeFaults[pick(0, kKinds - 1)]);
    }
  }
}

}  // namespace tdhost

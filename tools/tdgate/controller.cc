/*
 * Runs one controller's link on its own thread. Each pass of Run takes at most one queued write,
 * opens the link if it is down and the retry time has come, carries out the write, polls the items
 * that are due and sleeps until the next deadline. Other threads steer that loop through stop_ and
 * writes_, both changed under lock_ and followed by a notify on wake_. Statuses, item values and
 * write results go from the thread to the gateway, while alarms go there straight from the
 * receiver's callback.
 */
#include "tools/tdgate/controller.h"

#include <algorithm>
#include <cstdio>

#include "tools/tdgate/gateway.h"
#include "tools/tdgate/log.h"

namespace tdgate {

namespace {

// Writes waiting for one controller: a burst of requests beyond this is
// refused rather than carried out long after it was asked for.
constexpr size_t kMaxWaitingWrites = 16;
// How often a controller without items is asked whether it is there: it
// says nothing of itself between alarms.
constexpr std::chrono::milliseconds kAlarmOnlyCheck{5000};

// The library retries a failed call without limit unless told to stop: a
// failure ends the call at once, so a silent controller costs one wait
// limit and then counts as offline.
void TDAPI_CALL StopRetrying(void* /*client*/, uint32_t /*status*/, const TDCHAR* /*text*/,
                             int32_t* abortFlag) {
  if (abortFlag) *abortFlag = 1;
}

// Eight hex digits of the bit pattern, so a negative result stays readable: -1 gives 0xffffffff.
// Ten characters and the terminator fit the buffer.
std::string ResultText(int32_t result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(result));
  return text;
}

}  // namespace

// items_ gets one state per configured item in the same order, so one index serves both lists.
CController::CController(const ControllerConfig& config, CGateway* gateway)
    : config_(config), gateway_(gateway), items_(config.items.size()) {}

// Destroying a std::thread that is still joinable ends the process, so the thread is joined first.
CController::~CController() { Stop(); }

void CController::Start() {
  thread_ = std::thread([this] { Run(); });
}

void CController::RequestStop() {
  {
    // Setting the flag under the lock keeps the thread from missing the notify between testing its
    // condition and falling asleep.
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
}

void CController::Stop() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

const ItemConfig* CController::Item(const std::string& key) const {
  for (const ItemConfig& item : config_.items)
    if (item.key == key) return &item;
  return nullptr;
}

bool CController::QueueWrite(const std::string& key, std::vector<Value> values) {
  size_t index = 0;
  while (index < config_.items.size() && config_.items[index].key != key) ++index;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // An unknown key is refused like a full queue. The write being carried out has already left
    // the queue and does not count towards the limit.
    if (index == config_.items.size() || writes_.size() >= kMaxWaitingWrites) return false;
    writes_.push_back({index, std::move(values)});
  }
  wake_.notify_all();
  return true;
}

// `data` is the `this` that Open registered. Only the gateway pointer and the constant
// configuration are used here, none of the state that belongs to the thread.
void TDAPI_CALL CController::OnAlarm(intptr_t data, int32_t wparam, int32_t lparam) {
  CController* c = reinterpret_cast<CController*>(data);
  c->gateway_->Alarm(c->config_.name, wparam, lparam, std::chrono::system_clock::now());
}

bool CController::Open() {
  const std::u16string host(config_.host.begin(), config_.host.end());
  TDLINK link = nullptr;
  if (OpenLink(host.c_str(), &link, config_.timeoutMs) != TD_S_OK || !link) return false;
  Api1411(link, &StopRetrying);
  link_ = link;
  if (config_.alarms) {
    int32_t index = 0;
    // The receiver holds a bare `this`, so the link must be closed before the object goes: Run
    // closes it as it ends, and Stop waits for that.
    const int32_t r = Api1039(link, reinterpret_cast<intptr_t>(&CController::OnAlarm),
                              reinterpret_cast<intptr_t>(this), &index);
    if (r != TD_S_OK)
      Log(Priority::kWarning, "controller " + config_.name + ": no alarm receiver (" +
                                  ResultText(r) + "); its alarms are not heard");
  }
  return true;
}

void CController::Drop(const std::string& why) {
  CloseLink(link_);
  link_ = nullptr;
  lostOnce_ = true;
  nextOpen_ = Clock::now() + std::chrono::milliseconds(config_.reconnectMs);
  SetOnline(false, why);
}

void CController::SetOnline(bool online, const std::string& why) {
  // The initial -1 equals neither 0 nor 1, so the first news gets through even when it is
  // "offline"; repeats stop here.
  if (online_ == static_cast<int>(online)) return;
  if (online && lostOnce_) gateway_->counters().reconnects++;
  online_ = online;
  Log(online ? Priority::kNotice : Priority::kWarning,
      "controller " + config_.name + " (" + config_.host + "): " + (online ? "online" : "offline") +
          (why.empty() ? "" : " (" + why + ")"));
  gateway_->Status(config_.name, online);
}

void CController::Poll(size_t index) {
  const ItemConfig& item = config_.items[index];
  ItemState& state = items_[index];
  std::string json;
  const int32_t result = item.read.Call(link_, item.args, &json);
  const Clock::time_point now = Clock::now();
  // Counted from the end of the call, so a slow controller is not polled in a burst to catch up:
  // at 1000 ms, a call ending at 5300 makes the item due at 6300.
  state.due = now + std::chrono::milliseconds(item.intervalMs);
  gateway_->counters().polls++;
  if (result != TD_S_OK) {
    int32_t connected = 0;
    IsLinkConnected(link_, &connected);
    if (!connected) {
      Drop("no answer within " + std::to_string(config_.timeoutMs) + " ms");
      return;
    }
    // The host answered: it is there, the item only has no value now.
    SetOnline(true, "");
    gateway_->counters().pollFailures++;
    Log(Priority::kDebug, "controller " + config_.name + ": item " + item.key + ": " +
                              item.read.row().name + " returns " + ResultText(result));
    return;
  }
  SetOnline(true, "");
  const bool changed = json != state.last;
  const bool heartbeat = now - state.published >= std::chrono::seconds(gateway_->heartbeatS());
  if (!changed && !heartbeat) return;
  if (changed) gateway_->counters().changes++;
  state.last = json;
  state.published = now;
  gateway_->ItemValue(config_.name, item.key, json, std::chrono::system_clock::now());
}

void CController::DoWrite(const Write& w) {
  const ItemConfig& item = config_.items[w.item];
  // The fixed arguments come first and the request's values after them, the same positions at
  // which the gateway checked them.
  std::vector<Value> values = item.writeArgs;
  values.insert(values.end(), w.values.begin(), w.values.end());
  if (!link_) {
    gateway_->WriteResult(config_.name, item.key, false, 0, "the controller is offline");
    return;
  }
  std::string json;
  const int32_t result = item.write.Call(link_, values, &json);
  gateway_->counters().writes++;
  if (result == TD_S_OK) {
    Log(Priority::kInfo, "controller " + config_.name + ": item " + item.key + " written");
    gateway_->WriteResult(config_.name, item.key, true, result, "");
    // Run polls after the write with a fresh time, so this item is read back in the same pass.
    items_[w.item].due = Clock::now();  // its new value goes out at once
    return;
  }
  int32_t connected = 0;
  IsLinkConnected(link_, &connected);
  const std::string why =
      connected ? item.write.row().name + std::string(" returns ") + ResultText(result)
                : "no answer within " + std::to_string(config_.timeoutMs) + " ms";
  Log(Priority::kWarning,
      "controller " + config_.name + ": item " + item.key + ": the write failed: " + why);
  gateway_->WriteResult(config_.name, item.key, false, result, why);
  // Comes last, so that the write's result is reported before the offline status.
  if (!connected) Drop(why);
}

void CController::Run() {
  nextOpen_ = Clock::now();
  for (;;) {
    Write write{0, {}};
    bool haveWrite = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Stopping goes before waiting writes, which are then not carried out.
      if (stop_) break;
      if (!writes_.empty()) {
        write = std::move(writes_.front());
        writes_.pop_front();
        haveWrite = true;
      }
    }
    Clock::time_point now = Clock::now();
    if (!link_ && now >= nextOpen_) {
      if (Open()) {
        const Clock::time_point at = Clock::now();
        // After a reconnect every item is polled at once, whatever was left of its interval.
        for (ItemState& s : items_) s.due = std::min(s.due, at);
        nextProbe_ = at;
        // Without items, an open handle is the only sign of life.
        if (items_.empty()) SetOnline(true, "");
      } else {
        nextOpen_ = Clock::now() + std::chrono::milliseconds(config_.reconnectMs);
        SetOnline(false, "no connection to " + config_.host + ":5566");
      }
    }
    if (haveWrite) DoWrite(write);
    Clock::time_point next = nextOpen_;
    if (link_) {
      now = Clock::now();
      // Poll may drop the link, so link_ is tested again before each item.
      for (size_t i = 0; i < items_.size() && link_; ++i)
        if (items_[i].due <= now) Poll(i);
      if (link_ && items_.empty() && Clock::now() >= nextProbe_) {
        uint32_t param = 0;
        uint16_t status = 0;
        const std::u16string host(config_.host.begin(), config_.host.end());
        if (ProbeHost(host.c_str(), config_.timeoutMs, &param, &status) != TD_S_OK)
          Drop("no answer to the probe");
        nextProbe_ = Clock::now() + kAlarmOnlyCheck;
      }
      // If a poll or the probe has just dropped the link, `next` still holds the old, past
      // nextOpen_: the wait returns at once and the following pass sleeps until the new one.
      if (link_) {
        next = items_.empty() ? nextProbe_ : Clock::time_point::max();
        for (const ItemState& s : items_) next = std::min(next, s.due);
      }
    }
    // More writes may be waiting, so the queue is looked at again before any sleep.
    if (haveWrite) continue;
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait_until(hold, next, [this] { return stop_ || !writes_.empty(); });
  }
  if (link_) CloseLink(link_);
  link_ = nullptr;
}

}  // namespace tdgate

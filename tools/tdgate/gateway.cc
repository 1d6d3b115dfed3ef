/*
 * Joins the controllers to the MQTT broker. Item values and statuses go out through Retain, which
 * remembers the last payload of each topic so that OnConnected can send them again; alarms go
 * through the spool until they are acknowledged. Requests come in through OnMessage, which checks
 * them fully before queueing them on a controller, whose thread later answers through WriteResult.
 * Broker, controller and metrics callbacks share retained_ under retainedLock_. Start and Stop
 * bring the parts up and down in an order that lets no callback meet a controller that is gone.
 */
#include "tools/tdgate/gateway.h"

#include <filesystem>
#include <thread>

#include "tools/tdgate/json.h"
#include "tools/tdgate/log.h"

namespace tdgate {

namespace {

constexpr char kRoot[] = "tdapi/";
// How long leaving waits for the broker to acknowledge what is in flight:
// the last statuses, and alarms, which stay in the spool for the next run
// when they are not acknowledged. Leaving before the acknowledgements makes
// the broker count the departure as a loss and send the last will.
constexpr std::chrono::milliseconds kLeaveWait{2000};
constexpr std::chrono::milliseconds kLeavePoll{20};

std::string ItemTopic(const std::string& controller, const std::string& key) {
  return kRoot + controller + "/item/" + key;
}

}  // namespace

// prefix_ is built from the member config_, not from the parameter, which has been moved from by
// then. Id "tdgate" gives "tdapi/_gateway/tdgate/".
CGateway::CGateway(Config config)
    : config_(std::move(config)),
      prefix_(std::string(kRoot) + "_gateway/" + config_.gateway.id + "/") {}

CGateway::~CGateway() { Stop(); }

bool CGateway::Start(const std::string& password, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(config_.gateway.stateDir, ec);
  // The id in the file name keeps gateways that share a folder from sharing a spool.
  if (!spool_.Open(config_.gateway.stateDir + "/alarms-" + config_.gateway.id + ".spool",
                   static_cast<size_t>(config_.gateway.alarmQueue), error))
    return false;
  // The controllers are all made before the broker's thread, which hands
  // them requests, starts; they start once it has. What can fail comes
  // first, so that a failure leaves nothing running and the broker never
  // heard of the gateway.
  for (const ControllerConfig& c : config_.controllers)
    controllers_.push_back(std::make_unique<CController>(c, this));
  if (config_.gateway.metricsPort && !metrics_.Start(
                                         static_cast<uint16_t>(config_.gateway.metricsPort),
                                         [this] { return MetricsText(); }, error))
    return false;
  CBroker::Events events;
  events.connected = [this] { OnConnected(); };
  events.acknowledged = [this](int mid) { spool_.Acknowledged(mid); };
  events.message = [this](const std::string& t, const std::string& p, bool r) {
    OnMessage(t, p, r);
  };
  if (!broker_.Start(config_.broker, "tdgate-" + config_.gateway.id, password, prefix_ + "status",
                     std::move(events), error)) {
    // started_ is still false, so a later Stop would return early and leave the metrics page
    // running; it is ended here.
    metrics_.Stop();
    return false;
  }
  for (auto& c : controllers_) c->Start();
  nextStats_ = std::chrono::steady_clock::now();
  started_ = true;
  Log(Priority::kInfo, "gateway " + config_.gateway.id + ": " +
                           std::to_string(controllers_.size()) + " controllers, writes " +
                           (config_.gateway.writes ? "on" : "off"));
  return true;
}

void CGateway::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!started_) return;
  started_ = false;
  metrics_.Stop();
  // All are asked before any is waited for, so their last calls run out side by side: ten silent
  // controllers with a 2000 ms limit take about 2 s, not 20.
  for (auto& c : controllers_) c->RequestStop();
  for (auto& c : controllers_) c->Stop();
  // The controllers' threads have ended, so none can put "online" over these statuses.
  for (auto& c : controllers_) Retain(kRoot + c->config().name + "/status", "offline");
  Retain(prefix_ + "status", "offline");
  const auto until = std::chrono::steady_clock::now() + kLeaveWait;
  while (broker_.connected() && broker_.inFlight() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(kLeavePoll);
  // The broker's thread ends before the controllers it hands requests to go.
  broker_.Stop();
  controllers_.clear();
}

// A payload that arrives while the broker is away is only stored, and replaces the one before it,
// so a reconnect sends the latest of each topic and not the history. Publishing under the lock
// keeps the broker's order the same as the map's.
void CGateway::Retain(const std::string& topic, const std::string& payload) {
  std::lock_guard<std::mutex> hold(retainedLock_);
  retained_[topic] = payload;
  if (broker_.connected()) broker_.Publish(topic, payload, 1, true);
}

void CGateway::OnConnected() {
  for (const ControllerConfig& c : config_.controllers)
    broker_.Subscribe(kRoot + c.name + "/set/+", 0);
  {
    std::lock_guard<std::mutex> hold(retainedLock_);
    broker_.Publish(prefix_ + "status", "online", 1, true);
    for (const auto& [topic, payload] : retained_)
      if (topic != prefix_ + "status") broker_.Publish(topic, payload, 1, true);
  }
  HandAlarms();
}

// The message id that Publish leaves in `mid` is what the acknowledged event later passes to the
// spool, which ties an acknowledgement to its alarm.
void CGateway::HandAlarms() {
  spool_.Hand([this](const std::string& topic, const std::string& payload, int* mid) {
    return broker_.connected() && broker_.Publish(topic, payload, 1, false, mid);
  });
}

void CGateway::Status(const std::string& controller, bool online) {
  Retain(kRoot + controller + "/status", online ? "online" : "offline");
}

// `json` is already JSON and goes in as it stands, while the time is text and needs quoting:
// {"value":42,"time":"..."}.
void CGateway::ItemValue(const std::string& controller, const std::string& key,
                         const std::string& json, std::chrono::system_clock::time_point time) {
  Retain(ItemTopic(controller, key),
         "{\"value\":" + json + ",\"time\":" + JsonText(IsoTime(time)) + "}");
}

void CGateway::Alarm(const std::string& controller, int32_t wparam, int32_t lparam,
                     std::chrono::system_clock::time_point time) {
  counters_.alarms++;
  // Spooled before any attempt to send, so an alarm heard while the broker is away waits for
  // OnConnected. The text holds JSON members without the outer braces.
  spool_.Add(kRoot + controller + "/alarm", "\"wparam\":" + std::to_string(wparam) +
                                                ",\"lparam\":" + std::to_string(lparam) +
                                                ",\"time\":" + JsonText(IsoTime(time)));
  if (broker_.connected()) HandAlarms();
}

void CGateway::WriteResult(const std::string& controller, const std::string& key, bool ok,
                           int32_t result, const std::string& error) {
  std::string payload = std::string("{\"ok\":") + (ok ? "true" : "false");
  // A refused request or an offline controller comes with 0 and not ok, because no call was made;
  // the field is then left out rather than shown as a result.
  if (ok || result) payload += ",\"result\":" + std::to_string(result);
  if (!error.empty()) payload += ",\"error\":" + JsonText(error);
  payload += ",\"time\":" + JsonText(IsoTime(std::chrono::system_clock::now())) + "}";
  broker_.Publish(kRoot + controller + "/set/" + key + "/result", payload, 1, false);
}

// Answers on the same result topic as a write that was carried out, so the requester hears either
// way.
void CGateway::Refuse(const std::string& controller, const std::string& key,
                      const std::string& why) {
  counters_.writesRefused++;
  Log(Priority::kWarning,
      "controller " + controller + ": a write to " + key + " is refused: " + why);
  WriteResult(controller, key, false, 0, why);
}

void CGateway::OnMessage(const std::string& topic, const std::string& payload, bool retained) {
  // tdapi/<controller>/set/<key>
  const size_t start = sizeof kRoot - 1;
  // For "tdapi/press1/set/speed", start is 6 and slash 12, so the name is "press1" and the key,
  // from 17, is "speed". The npos test has to come before the compare at slash, which would throw.
  const size_t slash = topic.find('/', start);
  if (topic.compare(0, start, kRoot) != 0 || slash == std::string::npos ||
      topic.compare(slash, 5, "/set/") != 0)
    return;
  const std::string name = topic.substr(start, slash - start);
  const std::string key = topic.substr(slash + 5);
  CController* controller = nullptr;
  for (auto& c : controllers_)
    if (c->config().name == name) controller = c.get();
  // Dropped without an answer. A key with a further level, as in this gateway's own ".../result"
  // topics, is not a request.
  if (!controller || key.find('/') != std::string::npos) return;
  const ItemConfig* item = controller->Item(key);
  if (!config_.gateway.writes) return Refuse(name, key, "writes are off");
  if (!item) return Refuse(name, key, "no item " + key);
  if (!item->writable) return Refuse(name, key, "the item is not writable");
  // A retained request would be carried out again at every reconnect.
  if (retained) return Refuse(name, key, "a retained request is not carried out");
  std::vector<Value> values;
  std::string why;
  if (!ParsePayload(payload, &values, &why)) return Refuse(name, key, why);
  // An export with three inputs and one fixed argument takes two values from the request. The
  // subtraction is unsigned and relies on there being no more fixed arguments than inputs.
  const size_t wanted = item->write.inputs() - item->writeArgs.size();
  if (values.size() != wanted)
    return Refuse(name, key,
                  "the request gives " + std::to_string(values.size()) +
                      " values, the item takes " + std::to_string(wanted));
  // Request values follow the fixed ones: with one fixed argument, value 0 is checked as input 1.
  // DoWrite passes them on without another check.
  for (size_t i = 0; i < values.size(); ++i)
    if (!item->write.CheckInput(item->writeArgs.size() + i, values[i], &why))
      return Refuse(name, key, why);
  // The key is known by now, so false means a full queue. On success nothing is answered here; the
  // result follows from the controller's thread.
  if (!controller->QueueWrite(key, std::move(values)))
    Refuse(name, key, "too many writes are waiting");
}

// Online controllers are counted from the stored statuses, since each controller's own flag
// belongs to its thread. One without news yet has no entry and counts as not online. The
// comparison depends on the exact word that Status stores.
std::vector<CGateway::Figure> CGateway::Figures() {
  uint64_t online = 0;
  {
    std::lock_guard<std::mutex> hold(retainedLock_);
    for (const ControllerConfig& c : config_.controllers) {
      auto it = retained_.find(kRoot + c.name + "/status");
      online += it != retained_.end() && it->second == "online";
    }
  }
  return {
      {"controllers", "gauge", "controllers this gateway serves", config_.controllers.size()},
      {"online", "gauge", "controllers online", online},
      {"polls", "counter", "item polls", counters_.polls},
      {"poll_failures", "counter", "polls the host answered with an error", counters_.pollFailures},
      {"changes", "counter", "item values that changed", counters_.changes},
      {"alarms", "counter", "alarms heard from the controllers", counters_.alarms},
      {"alarms_queued", "gauge", "alarms the broker has not acknowledged", spool_.depth()},
      {"alarms_dropped", "counter", "alarms that gave way in a full queue", spool_.dropped()},
      {"reconnects", "counter", "controllers back online after a loss", counters_.reconnects},
      {"writes", "counter", "writes carried out", counters_.writes},
      {"writes_refused", "counter", "write requests refused", counters_.writesRefused},
  };
}

// Each figure can end in a comma because the time always follows.
std::string CGateway::StatsJson() {
  std::string out = "{";
  for (const Figure& f : Figures())
    out += "\"" + std::string(f.name) + "\":" + std::to_string(f.value) + ",";
  return out + "\"time\":" + JsonText(IsoTime(std::chrono::system_clock::now())) + "}";
}

// Writes the Prometheus text format, where counters end in "_total": "polls" becomes
// tdgate_polls_total, while the gauge "online" stays tdgate_online.
std::string CGateway::MetricsText() {
  const std::string label = "{gateway=" + JsonText(config_.gateway.id) + "}";
  std::string out;
  for (const Figure& f : Figures()) {
    const std::string name =
        std::string("tdgate_") + f.name + (std::string(f.type) == "counter" ? "_total" : "");
    out += "# HELP " + name + " " + f.help + "\n# TYPE " + name + " " + f.type + "\n";
    out += name + label + " " + std::to_string(f.value) + "\n";
  }
  return out;
}

void CGateway::Tick() {
  const auto now = std::chrono::steady_clock::now();
  // nextStats_ does not move while the broker is away, so the first tick after a connection
  // publishes at once if the statistics are overdue.
  if (now < nextStats_ || !broker_.connected()) return;
  nextStats_ = now + std::chrono::seconds(config_.gateway.statsS);
  broker_.Publish(prefix_ + "stats", StatsJson(), 0, true);
}

}  // namespace tdgate

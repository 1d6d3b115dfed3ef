/*
 * Keeps one libmosquitto client connected to the broker and passes its events on. Start stores the
 * events, configures the client and starts the library's network thread before it asks for the
 * first connection. From then on the static callbacks run on that thread, find the object through
 * the pointer given at creation, and call the stored events without a lock, so these must not
 * change while the thread runs. Stop ends the thread before the destructor frees the client.
 */
#include "tools/tdgate/broker.h"

#include <mosquitto.h>

#include <mutex>

#include "tools/tdgate/log.h"

namespace tdgate {

namespace {

// Reconnect pauses: the first after a second, growing up to five seconds,
// so that a broker coming back is found soon and one that stays
// away is not hammered.
constexpr unsigned kReconnectFirstS = 1;
constexpr unsigned kReconnectMaxS = 5;

// The library must be initialised before its other functions are used, and its init call is not
// thread-safe; call_once runs it a single time however many objects are built.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

CBroker::CBroker() { InitOnce(); }

CBroker::~CBroker() {
  // Stop comes first because it waits for the network thread, whose callbacks use this object and
  // the client. A client left by a Start that failed is freed here too.
  Stop();
  if (client_) mosquitto_destroy(client_);
}

bool CBroker::Start(const BrokerConfig& config, const std::string& clientId,
                    const std::string& password, const std::string& willTopic, Events events,
                    std::string* error) {
  events_ = std::move(events);
  where_ = config.host + ":" + std::to_string(config.port);
  // `true` asks for a clean session: the broker forgets the subscriptions when the connection
  // ends. `this` comes back to the callbacks as `self`.
  client_ = mosquitto_new(clientId.c_str(), true, this);
  if (!client_) {
    *error = "cannot make an MQTT client";
    return false;
  }
  mosquitto_connect_callback_set(client_, OnConnect);
  mosquitto_disconnect_callback_set(client_, OnDisconnect);
  mosquitto_publish_callback_set(client_, OnPublish);
  mosquitto_message_callback_set(client_, OnMessage);
  mosquitto_reconnect_delay_set(client_, kReconnectFirstS, kReconnectMaxS, true);
  mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
  // The will travels in the connect packet, so it must be set before connecting. 7 is the length
  // of "offline"; the last two arguments are QoS 1 and retained.
  int rc = mosquitto_will_set(client_, willTopic.c_str(), 7, "offline", 1, true);
  if (rc == MOSQ_ERR_SUCCESS && !config.user.empty())
    rc = mosquitto_username_pw_set(client_, config.user.c_str(),
                                   password.empty() ? nullptr : password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && !config.ca.empty()) {
    rc = mosquitto_tls_set(client_, config.ca.c_str(), nullptr,
                           config.cert.empty() ? nullptr : config.cert.c_str(),
                           config.key.empty() ? nullptr : config.key.c_str(), nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      *error = "the broker's TLS settings are refused: " + std::string(mosquitto_strerror(rc));
      return false;
    }
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    *error = "the broker settings are refused: " + std::string(mosquitto_strerror(rc));
    return false;
  }
  // The thread first: started after a failed first connect, it would wait
  // for a connection that nobody makes again.
  rc = mosquitto_loop_start(client_);
  if (rc != MOSQ_ERR_SUCCESS) {
    *error = "cannot start the MQTT client's thread: " + std::string(mosquitto_strerror(rc));
    return false;
  }
  started_ = true;
  rc = mosquitto_connect_async(client_, config.host.c_str(), config.port, config.keepaliveS);
  // Not a failure for the caller: the thread already running makes further attempts, so a broker
  // that is down at the start only delays the connection.
  if (rc != MOSQ_ERR_SUCCESS)
    Log(Priority::kWarning, "broker " + where_ + ": " + mosquitto_strerror(rc) + "; trying again");
  return true;
}

void CBroker::Stop() {
  if (!started_) return;
  // Cleared first so that a second Stop, such as the destructor's after an explicit one, does
  // nothing.
  started_ = false;
  // Without force, mosquitto_loop_stop waits for the thread to end, which it does only after a
  // disconnect; in the other order the wait would not finish.
  mosquitto_disconnect(client_);
  mosquitto_loop_stop(client_, false);
  connected_ = false;
}

bool CBroker::Publish(const std::string& topic, const std::string& payload, int qos, bool retain,
                      int* mid) {
  int id = 0;
  const int rc = mosquitto_publish(client_, &id, topic.c_str(), static_cast<int>(payload.size()),
                                   payload.data(), qos, retain);
  if (mid) *mid = id;
  // Between a loss of the connection and its notice a QoS 1 message is
  // still taken: the client sends it once it is connected again.
  const bool held = rc == MOSQ_ERR_SUCCESS || (rc == MOSQ_ERR_NO_CONN && qos > 0 && id != 0);
  if (held && qos > 0) inFlight_++;
  return held;
}

bool CBroker::Subscribe(const std::string& pattern, int qos) {
  return mosquitto_subscribe(client_, nullptr, pattern.c_str(), qos) == MOSQ_ERR_SUCCESS;
}

void CBroker::OnConnect(mosquitto*, void* self, int rc) {
  CBroker* b = static_cast<CBroker*>(self);
  if (rc != 0) {
    // Reconnecting goes on after a refusal, so only the first in a row is logged. A successful
    // connect clears the flag, and a later refusal is logged again.
    if (!b->refusedOnce_.exchange(true))
      Log(Priority::kError,
          "broker " + b->where_ + " refuses the gateway: " + mosquitto_connack_string(rc));
    return;
  }
  b->refusedOnce_ = false;
  b->connected_ = true;
  Log(Priority::kNotice, "broker " + b->where_ + ": connected");
  // Called after connected_ is set, so the handler sees connected() as true. With a clean session,
  // subscriptions have to be made again from here.
  if (b->events_.connected) b->events_.connected();
}

void CBroker::OnDisconnect(mosquitto*, void* self, int rc) {
  CBroker* b = static_cast<CBroker*>(self);
  // The exchange reports a loss once: an attempt that fails while already disconnected logs
  // nothing. rc is 0 for a disconnect that was asked for.
  if (b->connected_.exchange(false))
    Log(rc == 0 ? Priority::kInfo : Priority::kWarning,
        "broker " + b->where_ + ": disconnected" +
            (rc == 0 ? std::string() : std::string(" (") + mosquitto_strerror(rc) + ")"));
}

void CBroker::OnPublish(mosquitto*, void* self, int mid) {
  CBroker* b = static_cast<CBroker*>(self);
  b->inFlight_--;
  if (b->events_.acknowledged) b->events_.acknowledged(mid);
}

void CBroker::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
  CBroker* b = static_cast<CBroker*>(self);
  if (!b->events_.message || !m->topic) return;
  // Copied by length, since a payload has no terminator and may hold zero bytes. The library frees
  // the message after the callback.
  const std::string payload(static_cast<const char*>(m->payload),
                            m->payload ? static_cast<size_t>(m->payloadlen) : 0);
  b->events_.message(m->topic, payload, m->retain);
}

}  // namespace tdgate

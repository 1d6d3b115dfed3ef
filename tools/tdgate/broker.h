// The gateway's connection to the MQTT broker, through libmosquitto: its
// own network thread, reconnecting by itself, with the gateway's status as
// its last will.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "tools/tdgate/config.h"

struct mosquitto;
struct mosquitto_message;

namespace tdgate {

class CBroker {
 public:
  struct Events {
    std::function<void()> connected;            // after every (re)connect
    std::function<void(int mid)> acknowledged;  // a QoS 1 message arrived
    std::function<void(const std::string& topic, const std::string& payload, bool retained)>
        message;
  };

  CBroker();
  ~CBroker();
  CBroker(const CBroker&) = delete;
  CBroker& operator=(const CBroker&) = delete;

  // Starts connecting as `clientId` with `password`, the will "offline" on
  // `willTopic` (retained); false with a reason when the settings are
  // refused. The connection itself comes in the background, again and again.
  bool Start(const BrokerConfig& config, const std::string& clientId, const std::string& password,
             const std::string& willTopic, Events events, std::string* error);
  // Disconnects cleanly (no will) and ends the network thread.
  void Stop();

  bool connected() const { return connected_; }
  // Publishes; true when the client holds the message (QoS 1 messages stay
  // with it until acknowledged, across reconnects), with its id in *mid.
  bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain,
               int* mid = nullptr);
  bool Subscribe(const std::string& pattern, int qos);
  // QoS 1 messages the client holds that the broker has not acknowledged.
  int inFlight() const { return inFlight_; }

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* m);

  mosquitto* client_ = nullptr;
  Events events_;
  std::string where_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> refusedOnce_{false};
  std::atomic<int> inFlight_{0};
  bool started_ = false;
};

}  // namespace tdgate

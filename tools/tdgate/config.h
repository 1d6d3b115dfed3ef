// tdgate's configuration: one TOML file with the gateway, the broker and the
// controllers it serves, checked as a whole with every error by its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tdgate/calls.h"
#include "tools/tdgate/json.h"

namespace tdgate {

struct BrokerConfig {
  std::string host = "127.0.0.1";
  int32_t port = 1883;
  int32_t keepaliveS = 30;
  std::string user;
  // Where the password comes from: a file (its first line) or a variable of
  // the environment; never the configuration itself or the command line.
  std::string passwordFile;
  std::string passwordEnv;
  // TLS when `ca` is given; `cert` and `key` for a client certificate.
  std::string ca;
  std::string cert;
  std::string key;
};

struct ItemConfig {
  int line = 0;
  std::string key;
  CCallPlan read;
  std::vector<Value> args;
  int32_t intervalMs = 1000;
  // A writable item: `write` is the export that sets it, called with
  // `writeArgs` and then the values of the request's payload.
  bool writable = false;
  CCallPlan write;
  std::vector<Value> writeArgs;
};

struct ControllerConfig {
  int line = 0;
  std::string name;
  std::string host;
  std::string gateway;  // the gateway that serves it, when the file is shared
  int32_t timeoutMs = 2000;
  int32_t reconnectMs = 1000;
  bool alarms = true;
  std::vector<ItemConfig> items;
};

struct GatewayConfig {
  std::string id = "tdgate";
  bool writes = false;
  int32_t heartbeatS = 60;
  int32_t statsS = 10;
  // The alarm spool's folder; by default systemd's StateDirectory= (its
  // STATE_DIRECTORY), else the current one.
  std::string stateDir;
  int32_t alarmQueue = 10000;
  std::string logLevel = "info";
  int32_t metricsPort = 0;  // the metrics page on 127.0.0.1; 0: none
};

struct Config {
  GatewayConfig gateway;
  BrokerConfig broker;
  std::vector<ControllerConfig> controllers;
};

// Whether `name` may name a gateway, a controller or an item: it stands as
// one level of a topic. kNameRule says what may.
bool IsName(const std::string& name);
extern const char kNameRule[];

// Reads and checks the file at `path`; false with one "PATH:LINE: what"
// line per error (every error of the file, not only the first).
bool LoadConfig(const std::string& path, Config* config, std::vector<std::string>* errors);

// Keeps the controllers that gateway `id` serves: those whose `gateway` is
// `id`, or all of them when the file names no gateways.
void KeepShare(const std::string& id, Config* config);

// The password the configuration names, from its file or variable; false
// with a reason (that never contains the password). No password configured
// is an empty one.
bool ReadPassword(const BrokerConfig& broker, std::string* password, std::string* error);

}  // namespace tdgate
